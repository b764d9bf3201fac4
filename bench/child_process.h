#pragma once
// Runs a program with standard input from a string, and measures it.

#include <string>
#include <vector>

namespace bench {

struct Measured {
  double seconds = 0;
  long peak_kib = 0;  // largest resident set of the child and its children
  int status = -1;
  std::string out;
};

// Runs argv in `directory` with `input` on standard input; standard output
// is kept, standard error discarded unless `keep_errors`.
Measured Run(const std::vector<std::string>& argv, const std::string& directory,
             const std::string& input, bool keep_errors = false);

}  // namespace bench
