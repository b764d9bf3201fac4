#pragma once
// A command runner that runs nothing: it records every command and answers
// with a fixed status.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "system/command_runner.h"

namespace testing_support {

class RecordingRunner : public installer::CommandRunner {
 public:
  explicit RecordingRunner(int result = 0) : result_(result) {}
  int RunShell(const std::string& command) override {
    shell_commands.push_back(command);
    name_lists.push_back(NameListOf(command));
    return result_;
  }
  int RunProgram(const std::vector<std::string>& argv) override {
    programs.push_back(argv);
    return result_;
  }
  // Records the program as RunProgram does; the directory is not kept.
  int RunProgramIn(int, const std::vector<std::string>& argv) override { return RunProgram(argv); }
  std::vector<std::string> shell_commands;
  // For each shell command, the names of the name list file it reads
  // ("-T 'FILE'", NUL-separated), which exists only while it runs; empty
  // for a command without one.
  std::vector<std::vector<std::string>> name_lists;
  std::vector<std::vector<std::string>> programs;

 private:
  static std::vector<std::string> NameListOf(const std::string& command) {
    const std::string marker = " -T '";
    const std::size_t at = command.rfind(marker);
    if (at == std::string::npos) return {};
    const std::size_t start = at + marker.size();
    // A member name may hold the marker too; what follows it then need not
    // name a regular file, and nothing else is read (a FIFO would block).
    const std::string path = command.substr(start, command.find('\'', start) - start);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {};
    std::ifstream file(path, std::ios::binary);
    const std::string list((std::istreambuf_iterator<char>(file)), {});
    std::vector<std::string> names;
    std::size_t from = 0;
    for (std::size_t end; (end = list.find('\0', from)) != std::string::npos; from = end + 1)
      names.push_back(list.substr(from, end - from));
    return names;
  }

  int result_;
};

}  // namespace testing_support
