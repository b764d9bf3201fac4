#pragma once
// Runs the built install program as a user would: in a given directory,
// with given arguments, environment and standard input, and a time bound.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
  bool timed_out = false;
};

struct ProgramCall {
  std::vector<std::string> arguments;  // after the program path
  std::string input;                   // standard input, then end of input
  std::string directory;               // where it runs
  // The environment: only these variables (PATH is added when absent).
  std::map<std::string, std::string> environment;
  std::string program = INSTALL_BINARY;
  // argv[0]; the program path when empty.
  std::string argv0;
  int timeout_seconds = 60;
};

ProgramRun RunProgram(const ProgramCall& call);

// Returns a unified diff of two texts (empty when equal), for test messages.
std::string Diff(const std::string& expected, const std::string& actual);

}  // namespace testing_support
