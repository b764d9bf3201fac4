#pragma once
// A fresh directory per test, removed with everything in it afterwards.

#include <string>
#include <vector>

namespace testing_support {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Absolute path of `relative` inside the scratch directory.
  std::string operator/(const std::string& relative) const;

  // Writes `content` to `relative`, making parent directories.
  void Write(const std::string& relative, const std::string& content) const;
  void MakeDir(const std::string& relative) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Every file, directory and link below `relative`, as sorted relative
  // paths (directories end in '/').
  std::vector<std::string> List(const std::string& relative = "") const;

 private:
  std::string path_;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace testing_support
