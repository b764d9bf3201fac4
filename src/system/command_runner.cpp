#include "system/command_runner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "system/child_registry.h"
#include "system/signals.h"

namespace installer {

namespace {
// The argument words of argv for execv: the program sees its own name
// without the directory as argv[0], as from a shell ("rm", not "/bin/rm").
struct ExecWords {
  explicit ExecWords(const std::vector<std::string>& argv)
      : name(argv.at(0).substr(argv.at(0).rfind('/') + 1)) {
    words.push_back(const_cast<char*>(name.c_str()));
    for (std::size_t i = 1; i < argv.size(); ++i)
      words.push_back(const_cast<char*>(argv[i].c_str()));
    words.push_back(nullptr);
  }
  std::string name;
  std::vector<char*> words;
};

// Starts a child that execs argv (in `directory` when it is not -1) and
// waits for it. Returns -1 when fork fails, else the raw wait status.
int SpawnAndWait(const std::vector<std::string>& argv, int directory = -1) {
  const std::string& path = argv.at(0);
  const ExecWords exec(argv);

  BeginChild();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    EndChild();
    errno = error;
    return -1;
  }
  if (pid == 0) {
    // Killed with the installer, even by SIGKILL, which no handler sees.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    InChild();
    if (directory >= 0 && fchdir(directory) != 0) {
      std::perror("install");
      _exit(127);
    }
    execv(path.c_str(), exec.words.data());
    std::perror("install");
    _exit(127);
  }
  // Noted too, though signals are held while it runs: an end that comes
  // all the same (a signal after a held one's second has passed) ends it.
  RememberChild(pid);
  ParentAfterFork();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  ForgetChild(pid);
  EndChild();
  return status;
}

// RunShell's result for the wait status of the interpreter.
int ShellResult(int status) {
  if (status == -1) return -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  return status == 0 ? 1 : status;
}
}  // namespace

bool Succeeded(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

int CommandRunner::StartProgram(const std::vector<std::string>&, int, int, int) {
  errno = ENOSYS;
  return -1;
}

int CommandRunner::WaitProgram(int) { return -1; }

int CommandRunner::StartProgramIn(int, bool, const std::vector<std::string>&, int, int, int) {
  errno = ENOSYS;
  return -1;
}

int PosixCommandRunner::RunShell(const std::string& command) {
  return ShellResult(SpawnAndWait({"/bin/sh", "-c", command}));
}

int PosixCommandRunner::RunProgram(const std::vector<std::string>& argv) {
  return SpawnAndWait(argv);
}

int PosixCommandRunner::RunProgramIn(int directory, const std::vector<std::string>& argv) {
  return SpawnAndWait(argv, directory);
}

}  // namespace installer

namespace installer {

int PosixCommandRunner::StartProgram(const std::vector<std::string>& argv, int input, int output,
                                     int error_output) {
  return Spawn(-1, false, argv, input, output, error_output);
}

int PosixCommandRunner::StartProgramIn(int directory, bool c_locale,
                                       const std::vector<std::string>& argv, int input, int output,
                                       int error_output) {
  return Spawn(directory, c_locale, argv, input, output, error_output);
}

int PosixCommandRunner::Spawn(int directory, bool c_locale, const std::vector<std::string>& argv,
                              int input, int output, int error_output) {
  const ExecWords exec(argv);
  // The environment as it is, or with every locale variable replaced by
  // LC_ALL=C.
  std::vector<char*> c_environment;
  static char c_all[] = "LC_ALL=C";
  if (c_locale) {
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string_view text(*variable);
      if (text.starts_with("LC_") || text.starts_with("LANG=") || text.starts_with("LANGUAGE="))
        continue;
      c_environment.push_back(*variable);
    }
    c_environment.push_back(c_all);
    c_environment.push_back(nullptr);
  }
  char** const environment = c_locale ? c_environment.data() : environ;
  // Spawned rather than forked: the child shares the installer's memory
  // until it runs the program, so a large installer neither copies its page
  // tables nor takes a fault for each page it writes afterwards. The
  // signals are blocked across the start only, in this thread (the
  // caller's own mask, signals held for an extraction, is kept); the child
  // starts with their default dispositions, unblocked.
  sigset_t handled, before;
  sigemptyset(&handled);
  for (int s : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGXCPU}) sigaddset(&handled, s);
  pthread_sigmask(SIG_BLOCK, &handled, &before);
  sigset_t child_mask = before;
  for (int s : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGXCPU}) sigdelset(&child_mask, s);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigdefault(&attributes, &handled);
  posix_spawnattr_setsigmask(&attributes, &child_mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  if (error_output >= 0) posix_spawn_file_actions_adddup2(&actions, error_output, STDERR_FILENO);
  if (directory >= 0) posix_spawn_file_actions_addfchdir_np(&actions, directory);
  pid_t pid = -1;
  // A name without a directory is looked up in PATH, as a shell would.
  const int error =
      argv.at(0).find('/') == std::string::npos
          ? posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes, exec.words.data(),
                         environment)
          : posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, exec.words.data(),
                        environment);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error == 0) RememberChild(pid);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return error == 0 ? static_cast<int>(pid) : -1;
}

int PosixCommandRunner::WaitProgram(int pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  ForgetChild(pid);
  return status;
}

}  // namespace installer
