#pragma once
// A command runner that runs nothing: it records every command and answers
// with a fixed status.

#include <string>
#include <vector>

#include "system/command_runner.h"

namespace testing_support {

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
  int RunProgramIn(int, const std::vector<std::string>& argv) override { return RunProgram(argv); }
  std::vector<std::string> shell_commands;
  std::vector<std::vector<std::string>> programs;

 private:
  int result_;
};

}  // namespace testing_support
