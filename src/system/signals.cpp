#include "system/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "system/child_registry.h"

namespace installer {

namespace {
void (*volatile g_cleanup)() = nullptr;
volatile sig_atomic_t g_child_running = 0;
volatile sig_atomic_t g_pending = 0;

constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE};

sigset_t Handled() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

void Handler(int signal_number) {
  if (g_child_running) {
    g_pending = signal_number;
    return;
  }
  DieOfSignal(signal_number);
}
}  // namespace

void ArmSignalCleanup(void (*cleanup)()) {
  g_cleanup = cleanup;
  struct sigaction action {};
  action.sa_handler = Handler;
  action.sa_mask = Handled();
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

void DisarmSignalCleanup() {
  for (int s : kSignals) signal(s, SIG_DFL);
  g_cleanup = nullptr;
}

void BeginChild() {
  const sigset_t handled = Handled();
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  sigset_t waiting;
  sigpending(&waiting);
  for (int s : kSignals) {
    // Arrived before the command could start: the run ends here, as it
    // would have a moment earlier.
    if (sigismember(&waiting, s)) DieOfSignal(s);
  }
  g_pending = 0;
  g_child_running = 1;
}

void ParentAfterFork() {
  const sigset_t handled = Handled();
  sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

void InChild() {
  // The command meets these signals as it would started from a shell: a
  // terminal's interrupt ends it, and so does a broken pipe.
  for (int s : kSignals) signal(s, SIG_DFL);
  const sigset_t handled = Handled();
  sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

void WatchSignals() {
  BeginChild();
  ParentAfterFork();
}

void ForgetPendingSignal() { g_pending = 0; }

void EndChild() {
  // A signal still blocked arrives now, while it is still held.
  const sigset_t handled = Handled();
  sigprocmask(SIG_UNBLOCK, &handled, nullptr);
  g_child_running = 0;
}

void BlockSignalsInThisThread() {
  const sigset_t handled = Handled();
  pthread_sigmask(SIG_BLOCK, &handled, nullptr);
}

int PendingSignal() { return g_pending; }

void DieOfSignal(int signal_number) {
  EndChildren();
  if (g_cleanup != nullptr) g_cleanup();
  _exit(128 + signal_number);
}

}  // namespace installer
