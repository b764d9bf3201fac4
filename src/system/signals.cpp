#include "system/signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "system/child_registry.h"

namespace installer {

namespace {
void (*volatile g_cleanup)() = nullptr;
volatile sig_atomic_t g_child_running = 0;
volatile sig_atomic_t g_pending = 0;
// The signal the run is ending by, once StartEnding was called.
volatile sig_atomic_t g_ending = 0;
// The line written on the error stream when a signal ends the run.
constexpr std::size_t kNoticeBytes = 256;
char g_notice[kNoticeBytes];
volatile sig_atomic_t g_notice_length = 0;

// SIGXCPU: the processor time limit, which ends the run as a failure.
constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGXCPU};

sigset_t Handled() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

void Handler(int signal_number) {
  if (g_ending != 0) DieOfSignal(g_ending);
  if (g_child_running) {
    g_pending = signal_number;
    return;
  }
  DieOfSignal(signal_number);
}
void EndingTimedOut(int) { DieOfSignal(g_ending); }

constexpr std::string_view kProcessorLimit = "install: CPU time limit exceeded\n";

// Writes a last word of the run on the error stream: short enough to go
// whole into any room the stream has; a stream with none (a full pipe
// nobody reads) loses it rather than hold the end.
void WriteIfRoom(std::string_view text) {
  pollfd error_stream{STDERR_FILENO, POLLOUT, 0};
  if (::poll(&error_stream, 1, 0) == 1 && (error_stream.revents & POLLOUT) != 0 &&
      ::write(STDERR_FILENO, text.data(), text.size()) < 0) {
  }
}

sigset_t HandledAndAlarm() {
  sigset_t set = Handled();
  sigaddset(&set, SIGALRM);
  return set;
}
}  // namespace

void IgnoreFileSizeLimitSignal() { signal(SIGXFSZ, SIG_IGN); }

void ArmSignalCleanup(void (*cleanup)()) {
  g_cleanup = cleanup;
  struct sigaction action {};
  action.sa_handler = Handler;
  action.sa_mask = Handled();
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

void DisarmSignalCleanup() {
  alarm(0);
  g_ending = 0;
  g_notice_length = 0;
  for (int s : kSignals) signal(s, SIG_DFL);
  signal(SIGALRM, SIG_DFL);
  g_cleanup = nullptr;
}

void SetSignalNotice(std::string_view text) {
  g_notice_length = 0;
  const std::size_t length = text.size() < kNoticeBytes ? text.size() : kNoticeBytes;
  if (length != 0) std::memcpy(g_notice, text.data(), length);
  g_notice_length = static_cast<sig_atomic_t>(length);
}

void StartEnding(int signal_number) {
  if (g_ending != 0) return;
  struct sigaction action {};
  action.sa_handler = EndingTimedOut;
  action.sa_mask = HandledAndAlarm();
  sigaction(SIGALRM, &action, nullptr);
  g_ending = signal_number;
  g_child_running = 0;
  alarm(1);
  const sigset_t handled = HandledAndAlarm();
  sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

void BeginChild() {
  // The run is ending: no command starts.
  if (g_ending != 0) DieOfSignal(g_ending);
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
  // What the caller still does before it honours the signal (a report, a
  // flush) may wait on a full output: it gets a second.
  if (g_pending != 0) StartEnding(g_pending);
}

void BlockSignalsInThisThread() {
  const sigset_t handled = Handled();
  pthread_sigmask(SIG_BLOCK, &handled, nullptr);
}

int PendingSignal() { return g_pending; }

void DieOfSignal(int signal_number) {
  EndChildren();
  if (signal_number == SIGXCPU) {
    // A limit reached is a failure of the run, said as one.
    WriteIfRoom(kProcessorLimit);
    if (g_cleanup != nullptr) g_cleanup();
    _exit(1);
  }
  if (g_notice_length > 0)
    WriteIfRoom(std::string_view(g_notice, static_cast<std::size_t>(g_notice_length)));
  if (g_cleanup != nullptr) g_cleanup();
  _exit(128 + signal_number);
}

}  // namespace installer
