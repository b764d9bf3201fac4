#pragma once
// Makes a directory the current one for a scope: the operations and path
// expansion work on the current directory.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace testing_support {

// Makes `directory` the current directory for its lifetime; restores the
// previous one even when the test fails or an exit request unwinds. Throws
// when either directory cannot be entered.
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

}  // namespace testing_support
