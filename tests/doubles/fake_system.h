#pragma once
// The system's answers as a test sets them: free-space figures, whether the
// user is the superuser, and a user database of name -> home directory.

#include <cerrno>
#include <map>
#include <optional>
#include <string>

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

  std::optional<installer::FreeSpaceFigures> figures;
  bool super_user = false;
  std::map<std::string, std::string> homes;
  std::string asked;  // the path of the last statvfs
};

}  // namespace testing_support
