#pragma once
// Runs external commands. The real runner forks and waits; tests use a
// recording fake.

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

  // Starts the program at argv[0] (as RunProgram; a name without a
  // directory is looked up in PATH) to run beside the caller: its standard
  // input read from `input`, its standard output written to `output`, its
  // standard error to `error_output` (-1: the installer's own). Signals are
  // not held for it; an end by a signal ends it too. Returns its process
  // id, or -1 when no child could be created (errno tells why).
  // WaitProgram(pid) waits for it and returns the wait status (-1 when it
  // cannot be waited for); every started program is waited for once.
  virtual int StartProgram(const std::vector<std::string>& argv, int input, int output,
                           int error_output = -1);
  virtual int WaitProgram(int pid);
  // As StartProgram, with the open directory `directory` as the child's
  // current directory and, with `c_locale`, the C locale in its
  // environment (LC_ALL=C), so that it takes names and messages byte for
  // byte, whatever the user's locale.
  virtual int StartProgramIn(int directory, bool c_locale, const std::vector<std::string>& argv,
                             int input, int output, int error_output = -1);
};

// Whether the wait status `status` is that of a program that ended
// normally with status 0.
bool Succeeded(int status);

class PosixCommandRunner : public CommandRunner {
 public:
  int RunShell(const std::string& command) override;
  int RunProgram(const std::vector<std::string>& argv) override;
  int RunProgramIn(int directory, const std::vector<std::string>& argv) override;
  int StartProgram(const std::vector<std::string>& argv, int input, int output,
                   int error_output = -1) override;
  int WaitProgram(int pid) override;
  int StartProgramIn(int directory, bool c_locale, const std::vector<std::string>& argv, int input,
                     int output, int error_output = -1) override;

 private:
  int Spawn(int directory, bool c_locale, const std::vector<std::string>& argv, int input,
            int output, int error_output);
};

}  // namespace installer
