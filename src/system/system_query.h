#pragma once
// The non-deterministic questions asked of the system: free space of a file
// system, who the user is, the user database, and the current directory
// (which the dialogue also changes through here).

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
  // The absolute path of the current directory, whatever its length;
  // nullopt when it cannot be had (errno tells why).
  virtual std::optional<std::string> CurrentDirectory() = 0;
  // Makes `path` the current directory; false with errno set on failure.
  virtual bool ChangeDirectory(const std::string& path) = 0;
  // True when the process's standard error is a terminal.
  virtual bool ErrorIsTerminal() { return false; }
};

class PosixSystemQuery : public SystemQuery {
 public:
  std::optional<FreeSpaceFigures> StatVfs(const std::string& path) override;
  bool IsSuperUser() override;
  std::optional<std::string> HomeOf(const std::string& name) override;
  std::optional<std::string> CurrentDirectory() override;
  bool ChangeDirectory(const std::string& path) override;
  bool ErrorIsTerminal() override;
};

}  // namespace installer
