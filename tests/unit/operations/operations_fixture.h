#pragma once
// Shared by the operation tests: the operations work on the current
// directory, so a test moves into its scratch install directory and back.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogue/exit.h"
#include "system/command_runner.h"

namespace operations_test {

// Makes `directory` the current directory for its lifetime; restores the
// previous one even when the test fails or an exit request unwinds.
class InDirectory {
 public:
  explicit InDirectory(const std::string& directory) {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd");
    previous_ = buffer;
    if (chdir(directory.c_str()) != 0) throw std::runtime_error("chdir " + directory);
  }
  ~InDirectory() {
    if (chdir(previous_.c_str()) != 0) std::perror("chdir back");
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string previous_;
};

// The status an operation left through exite with, or -1 when it returned.
inline int ExitStatusOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const installer::ExitRequest& request) {
    return request.status;
  }
  return -1;
}

// Records every command and answers with a fixed result, running nothing.
class RecordingRunner : public installer::CommandRunner {
 public:
  explicit RecordingRunner(int result = 0) : result_(result) {}
  int RunShell(const std::string& command) override {
    shell_commands.push_back(command);
    return result_;
  }
  int RunProgram(const std::vector<std::string>& argv) override {
    programs.push_back(argv);
    return result_;
  }
  // Records the program as RunProgram does; the directory is not kept.
  int RunProgramIn(int, const std::vector<std::string>& argv) override {
    return RunProgram(argv);
  }
  std::vector<std::string> shell_commands;
  std::vector<std::vector<std::string>> programs;

 private:
  int result_;
};

}  // namespace operations_test
