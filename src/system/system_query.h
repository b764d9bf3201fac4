#pragma once
// The non-deterministic questions asked of the system: free space of a file
// system, who the user is, and the user database.

#include <cstdint>
#include <optional>
#include <string>

namespace installer {

struct FreeSpaceFigures {
  std::uint64_t f_frsize = 0;  // fragment size, bytes
  std::uint64_t f_bsize = 0;   // block size, bytes
  std::uint64_t f_bfree = 0;   // free blocks
  std::uint64_t f_bavail = 0;  // blocks available to unprivileged users
};

class SystemQuery {
 public:
  virtual ~SystemQuery() = default;
  // statvfs of `path`; nullopt on failure with errno set.
  virtual std::optional<FreeSpaceFigures> StatVfs(const std::string& path) = 0;
  // True when the real user id is 0.
  virtual bool IsSuperUser() = 0;
  // Home directory of user `name` from the user database, if known.
  virtual std::optional<std::string> HomeOf(const std::string& name) = 0;
};

class PosixSystemQuery : public SystemQuery {
 public:
  std::optional<FreeSpaceFigures> StatVfs(const std::string& path) override;
  bool IsSuperUser() override;
  std::optional<std::string> HomeOf(const std::string& name) override;
};

}  // namespace installer
