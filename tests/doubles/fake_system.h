#pragma once
// The system's answers as a test sets them: free-space figures, whether the
// user is the superuser, a user database of name -> home directory, and a
// current directory that changes only in the fake, with every change
// recorded.

#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "system/system_query.h"

namespace testing_support {

class FakeSystem : public installer::SystemQuery {
 public:
  // Without figures, statvfs fails with ENOENT.
  std::optional<installer::FreeSpaceFigures> StatVfs(const std::string& path) override {
    asked = path;
    if (!figures) errno = ENOENT;
    return figures;
  }
  bool IsSuperUser() override { return super_user; }
  std::optional<std::string> HomeOf(const std::string& name) override {
    const auto found = homes.find(name);
    if (found == homes.end()) return std::nullopt;
    return found->second;
  }
  // Without a current directory, asking for it fails with ENOENT.
  std::optional<std::string> CurrentDirectory() override {
    if (!current_directory) errno = ENOENT;
    return current_directory;
  }
  // Records the change; a path in `unreachable` fails with ENOENT, any
  // other becomes the current directory (joined to it when relative).
  bool ChangeDirectory(const std::string& path) override {
    changes.push_back(path);
    if (unreachable.count(path) != 0) {
      errno = ENOENT;
      return false;
    }
    if (!path.empty() && path[0] == '/')
      current_directory = path;
    else
      current_directory = current_directory.value_or("") + "/" + path;
    return true;
  }

  std::optional<installer::FreeSpaceFigures> figures;
  bool super_user = false;
  std::map<std::string, std::string> homes;
  std::string asked;  // the path of the last statvfs
  std::optional<std::string> current_directory = "/";
  std::set<std::string> unreachable;
  std::vector<std::string> changes;  // every directory change, in order
};

}  // namespace testing_support
