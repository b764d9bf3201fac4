#include "system/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace installer {

namespace {
constexpr int kMaxPaths = 8;
constexpr int kPathBytes = 4096;
// Kept in static storage so the handler touches nothing that allocates.
char g_paths[kMaxPaths][kPathBytes];
volatile sig_atomic_t g_path_count = 0;
volatile sig_atomic_t g_child_running = 0;
volatile sig_atomic_t g_pending = 0;

constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};

void RemovePaths() {
  for (int i = 0; i < g_path_count; ++i) {
    if (unlink(g_paths[i]) != 0) rmdir(g_paths[i]);
  }
}

void Handler(int signal_number) {
  if (g_child_running) {
    g_pending = signal_number;
    return;
  }
  RemovePaths();
  _exit(128 + signal_number);
}
}  // namespace

void ArmSignalCleanup(const std::vector<std::string>& paths) {
  g_path_count = 0;
  for (const std::string& path : paths) {
    if (g_path_count == kMaxPaths || path.size() >= kPathBytes) continue;
    std::memcpy(g_paths[g_path_count], path.c_str(), path.size() + 1);
    g_path_count = g_path_count + 1;
  }
  struct sigaction action {};
  action.sa_handler = Handler;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

void DisarmSignalCleanup() {
  for (int s : kSignals) signal(s, SIG_DFL);
  g_path_count = 0;
}

void BeginChild() {
  g_pending = 0;
  g_child_running = 1;
}

void EndChild() { g_child_running = 0; }

int PendingSignal() { return g_pending; }

void DieOfSignal(int signal_number) {
  RemovePaths();
  _exit(128 + signal_number);
}

}  // namespace installer
