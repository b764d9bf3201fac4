#pragma once
// Runs external commands. The real runner forks and waits; tests use a
// recording fake.

#include <map>
#include <string>
#include <vector>

namespace installer {

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs `command` with the POSIX command interpreter (/bin/sh -c) and waits
  // for it. Returns 0 exactly when it ended normally with status 0.
  virtual int RunShell(const std::string& command) = 0;
  // Starts the program at argv[0] (an absolute path; it sees its own name
  // without the directory as argv[0]) with the argument words argv, without
  // a command interpreter, and waits for it. Returns -1 when no child
  // process could be created (errno tells why), else the wait status.
  virtual int RunProgram(const std::vector<std::string>& argv) = 0;
  // As RunProgram, with the open directory `directory` as the child's
  // current directory (made so before the program starts). When the child
  // cannot change into it, it ends with status 127 and runs nothing.
  virtual int RunProgramIn(int directory, const std::vector<std::string>& argv) = 0;

  // Starts `command` as RunShell does, to run beside what the caller does
  // next; FinishShell(handle) waits for it and returns what RunShell would
  // have. Signals are not held for it: a signal ends the run as while the
  // dialogue waits. Every handle must be finished once. This default runs
  // the command at once, through RunShell.
  virtual int StartShell(const std::string& command);
  virtual int FinishShell(int handle);

 private:
  std::map<int, int> finished_;  // the default's statuses, by handle
  int next_handle_ = 0;
};

class PosixCommandRunner : public CommandRunner {
 public:
  int RunShell(const std::string& command) override;
  int RunProgram(const std::vector<std::string>& argv) override;
  int RunProgramIn(int directory, const std::vector<std::string>& argv) override;
  // A child process, running while the caller goes on; -1 when none could
  // be created (FinishShell then returns -1).
  int StartShell(const std::string& command) override;
  int FinishShell(int handle) override;
};

}  // namespace installer
