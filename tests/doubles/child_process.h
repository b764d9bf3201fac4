#pragma once
// Runs a program to its end as tests, fuzz targets and benchmarks need it:
// in a given directory, with a given environment and standard input, its
// output kept, its time and peak memory measured, within an optional time
// bound. One harness for every caller.

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ChildCall {
  std::vector<std::string> argv;  // argv[0] is the program that runs
  std::string argv0;              // what the program sees as argv[0]; argv[0] when empty
  std::string directory;          // where it runs; the caller's directory when empty
  // Only these variables (PATH added when absent); the caller's environment
  // when nullopt.
  std::optional<std::map<std::string, std::string>> environment;
  std::string input;        // standard input, then end of input
  int timeout_seconds = 0;  // 0: no bound
};

struct ChildRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + the signal that ended it
  bool timed_out = false;
  double seconds = 0;  // wall-clock time from start to end
  long peak_kib = 0;   // largest resident set of the child and its children
};

// Runs `call` to its end. The child leads a process group of its own; when
// the time bound passes, the whole group is killed and `timed_out` is set.
ChildRun RunChild(const ChildCall& call);

// What a forked child handed back.
struct ForkedRun {
  int status = -1;   // the child's exit status; -1 when it did not exit
  std::string text;  // what `body` returned
};

// Runs `body` in a forked child of this process (a private namespace, a
// changed user, ... stay there) and hands its text back. The child exits
// with 0 once the text is written; `body` may end the child itself with
// another status, such as one that says it could not set itself up.
ForkedRun RunForked(const std::function<std::string()>& body);

// The words of an exec call: argv and "NAME=VALUE" environment strings,
// kept alive for the pointers handed to execve.
class ExecWords {
 public:
  ExecWords(std::vector<std::string> argv,
            const std::optional<std::map<std::string, std::string>>& environment);
  char* const* argv() { return argv_c_.data(); }
  char* const* envp() { return envp_c_.data(); }

 private:
  std::vector<std::string> argv_, env_;
  std::vector<char*> argv_c_, envp_c_;
};

}  // namespace testing_support
