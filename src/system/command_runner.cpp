#include "system/command_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "system/signals.h"

namespace installer {

namespace {
// Starts a child that execs argv (in `directory` when it is not -1) and
// waits for it. Returns -1 when fork fails, else the raw wait status.
int SpawnAndWait(const std::vector<std::string>& argv, int directory = -1) {
  // The program is started by its path; it sees its own name as argv[0],
  // as from a shell ("rm", not "/bin/rm").
  const std::string& path = argv.at(0);
  const std::string name = path.substr(path.rfind('/') + 1);
  std::vector<char*> words{const_cast<char*>(name.c_str())};
  for (std::size_t i = 1; i < argv.size(); ++i) words.push_back(const_cast<char*>(argv[i].c_str()));
  words.push_back(nullptr);

  BeginChild();
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    EndChild();
    errno = error;
    return -1;
  }
  if (pid == 0) {
    InChild();
    if (directory >= 0 && fchdir(directory) != 0) {
      std::perror("install");
      _exit(127);
    }
    execv(path.c_str(), words.data());
    std::perror("install");
    _exit(127);
  }
  ParentAfterFork();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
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

int CommandRunner::StartShell(const std::string& command) {
  finished_[next_handle_] = RunShell(command);
  return next_handle_++;
}

int CommandRunner::FinishShell(int handle) {
  const auto found = finished_.find(handle);
  if (found == finished_.end()) return -1;
  const int status = found->second;
  finished_.erase(found);
  return status;
}

int PosixCommandRunner::RunShell(const std::string& command) {
  return ShellResult(SpawnAndWait({"/bin/sh", "-c", command}));
}

int PosixCommandRunner::StartShell(const std::string& command) {
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  // Blocked across the fork only, so that the child starts with the
  // default dispositions before any signal can reach it.
  BlockForFork();
  const pid_t pid = fork();
  if (pid == 0) {
    InChild();
    execv("/bin/sh", const_cast<char* const*>(argv));
    std::perror("install");
    _exit(127);
  }
  const int error = errno;
  ParentAfterFork();
  errno = error;
  return pid < 0 ? -1 : static_cast<int>(pid);
}

int PosixCommandRunner::FinishShell(int handle) {
  if (handle < 0) return -1;
  int status = 0;
  while (waitpid(handle, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return ShellResult(status);
}

int PosixCommandRunner::RunProgram(const std::vector<std::string>& argv) {
  return SpawnAndWait(argv);
}

int PosixCommandRunner::RunProgramIn(int directory, const std::vector<std::string>& argv) {
  return SpawnAndWait(argv, directory);
}

}  // namespace installer
