/*
 * Gives a test its own directory and byte-exact file access. The constructor creates the directory
 * and keeps its path, which the other methods join with relative names, and the destructor removes
 * the tree. Read and Write go through the free functions ReadFile and WriteFile, which also take
 * paths outside any ScratchDir.
 */
#include "support/scratch.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "scratchXXXXXX").string();
  // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
  // real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScratchDir::operator/(const std::string& relative) const {
  return relative.empty() ? path_ : path_ + "/" + relative;
}

void ScratchDir::Write(const std::string& relative, const std::string& content) const {
  const fs::path target = fs::path(path_) / relative;
  // Opening a file for writing does not create missing directories, so the parents come first.
  fs::create_directories(target.parent_path());
  WriteFile(target.string(), content);
}

void ScratchDir::MakeDir(const std::string& relative) const {
  fs::create_directories(fs::path(path_) / relative);
}

std::string ScratchDir::Read(const std::string& relative) const {
  return ReadFile(*this / relative);
}

bool ScratchDir::Exists(const std::string& relative) const {
  std::error_code error;
  // symlink_status looks at the link itself, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(fs::path(path_) / relative, error));
}

std::vector<std::string> ScratchDir::List(const std::string& relative) const {
  std::vector<std::string> names;
  const fs::path base = fs::path(*this / relative);
  std::error_code error;
  if (!fs::exists(base, error)) return names;
  for (auto it = fs::recursive_directory_iterator(base, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::string name = fs::relative(it->path(), base).string();
    if (it->is_directory() && !it->is_symlink()) name += "/";
    names.push_back(name);
  }
  // Directory iteration has no specified order; sorting makes lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace testing_support
