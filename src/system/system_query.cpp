/*
 * Answers the SystemQuery questions with direct POSIX calls and keeps no state between them; where
 * a question can go unanswered, the result is an empty optional or false.
 */
#include "system/system_query.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace installer {

std::optional<FreeSpaceFigures> PosixSystemQuery::StatVfs(const std::string& path) {
  struct statvfs figures {};
  if (statvfs(path.c_str(), &figures) != 0) return std::nullopt;
  FreeSpaceFigures result;
  result.f_frsize = figures.f_frsize;
  result.f_bsize = figures.f_bsize;
  result.f_bfree = figures.f_bfree;
  result.f_bavail = figures.f_bavail;
  return result;
}

bool PosixSystemQuery::IsSuperUser() { return getuid() == 0; }

std::optional<std::string> PosixSystemQuery::HomeOf(const std::string& name) {
  const struct passwd* entry = getpwnam(name.c_str());
  if (entry == nullptr || entry->pw_dir == nullptr) return std::nullopt;
  // Copied at once, since a later user database call may overwrite the entry getpwnam returned.
  return std::string(entry->pw_dir);
}

std::optional<std::string> PosixSystemQuery::CurrentDirectory() {
  std::vector<char> buffer(256);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    // ERANGE means the buffer was too short, so it doubles from 256 to 512, 1024 and so on; any
    // other error is final.
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

bool PosixSystemQuery::ChangeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

bool PosixSystemQuery::ErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace installer
