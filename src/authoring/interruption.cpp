#include "authoring/interruption.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace installer::authoring {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_child_group = 0;

void Handler(int signal_number) {
  if (g_signal == 0) g_signal = signal_number;
  const pid_t group = g_child_group;
  if (group > 0) ::kill(-group, SIGTERM);
}

sigset_t Handled() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

// The children started and not yet waited for, all in the process group
// g_child_group.
int g_children = 0;

// Starts argv (in `directory` when it is not -1, its standard input and
// output from `input` and `output` when they are not -1) in the process
// group of the children running, or in a group of its own when there are
// none; the child's process id, or -1 when no child could be made.
int Spawn(const std::vector<std::string>& argv, int directory = -1, int input = -1,
          int output = -1) {
  ThrowIfInterrupted();
  const std::string& path = argv.at(0);
  const std::string name = path.substr(path.rfind('/') + 1);
  std::vector<char*> words{const_cast<char*>(name.c_str())};
  for (std::size_t i = 1; i < argv.size(); ++i) words.push_back(const_cast<char*>(argv[i].c_str()));
  words.push_back(nullptr);

  // Held across the fork, so that the child's group is known before a
  // handler can look for it.
  const HeldSignals held_for_fork;
  const pid_t group = g_child_group;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, group);
    for (int s : kSignals) ::signal(s, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    const sigset_t handled = Handled();
    ::sigprocmask(SIG_UNBLOCK, &handled, nullptr);
    if ((input >= 0 && ::dup2(input, STDIN_FILENO) < 0) ||
        (output >= 0 && ::dup2(output, STDOUT_FILENO) < 0) ||
        (directory >= 0 && ::fchdir(directory) != 0)) {
      std::perror("mkmedium");
      ::_exit(127);
    }
    ::execv(path.c_str(), words.data());
    std::perror("mkmedium");
    ::_exit(127);
  }
  if (pid < 0) return -1;
  // The parent sets the group too: a signal may come before the child has.
  ::setpgid(pid, group == 0 ? pid : group);
  if (group == 0) g_child_group = pid;
  ++g_children;
  // A signal that came after the check above ends the child at once.
  if (g_signal != 0) ::kill(-g_child_group, SIGTERM);
  return pid;
}

// Waits for `pid`; the wait status, or -1.
int Reap(pid_t pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  if (--g_children == 0) g_child_group = 0;
  return status;
}

int Wait(pid_t pid) {
  const int status = Reap(pid);
  ThrowIfInterrupted();
  return status;
}

}  // namespace

void ArmInterruption() {
  struct sigaction action {};
  action.sa_handler = Handler;
  action.sa_mask = Handled();
  for (int s : kSignals) {
    // A signal the caller ignores (nohup's hang-up) stays ignored.
    struct sigaction before {};
    if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

int InterruptingSignal() { return g_signal; }

void ThrowIfInterrupted() {
  if (g_signal != 0) throw Interrupted(g_signal);
}

HeldSignals::HeldSignals() {
  const sigset_t handled = Handled();
  ::sigprocmask(SIG_BLOCK, &handled, nullptr);
}

HeldSignals::~HeldSignals() {
  const sigset_t handled = Handled();
  ::sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

int InterruptibleRunner::RunShell(const std::string& command) {
  const int status = Wait(Spawn({"/bin/sh", "-c", command}));
  if (status == -1) return -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : (status == 0 ? 1 : status);
}

int InterruptibleRunner::RunProgram(const std::vector<std::string>& argv) {
  return Wait(Spawn(argv));
}

int InterruptibleRunner::RunProgramIn(int directory, const std::vector<std::string>& argv) {
  return Wait(Spawn(argv, directory));
}

}  // namespace installer::authoring

namespace installer::authoring {

int InterruptibleRunner::StartProgram(const std::vector<std::string>& argv, int input, int output,
                                      int error_output) {
  if (error_output >= 0 || argv.at(0).find('/') == std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  return Spawn(argv, -1, input, output);
}

int InterruptibleRunner::WaitProgram(int pid) { return Reap(pid); }

}  // namespace installer::authoring
