#pragma once
// What the run knows once it has started: the mode, the places settled at
// start-up, the working files, and the seams to the system.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace installer {

class Console;
class CommandRunner;
class SystemQuery;
class WorkingFiles;

inline constexpr const char* kUsageLine = "Usage: install <-help | -load | -remove | -verify>";

enum Mode { kNoMode = 0, kLoad = 1, kVerify = 2, kRemove = 3 };

// The mode a command line's first argument names: "-load", "-verify" or
// "-remove", compared exactly; kNoMode for any other word.
inline int ModeOf(std::string_view word) {
  if (word == "-load") return kLoad;
  if (word == "-verify") return kVerify;
  if (word == "-remove") return kRemove;
  return kNoMode;
}

// The environment variables the installer reads; nullopt when unset.
struct Environment {
  std::optional<std::string> LANG;
  std::optional<std::string> TMPDIR;
  std::optional<std::string> HOME;
  std::optional<std::string> PLXPWD;
  // A keyring file or directory of trusted keys, in place of the system's.
  std::optional<std::string> INSTALL_MEDIUM_KEYRING;
};

struct Session {
  Session(Console& c, CommandRunner& r, SystemQuery& s, Environment e)
      : console(c), runner(r), system(s), environment(std::move(e)) {}

  Console& console;
  CommandRunner& runner;
  SystemQuery& system;
  Environment environment;
  int mode = kNoMode;
  std::string program_directory;
  std::string language_code;  // two characters
  std::string locale_name;
  std::string start_directory;
  // The table-of-contents argument made absolute, when one was given.
  std::optional<std::string> toc_argument;
  const WorkingFiles* files = nullptr;
  // The keyrings of the trusted keys (none: a medium's list need not be
  // signed), and gpgv, which checks a signature with them.
  std::vector<std::string> keyrings;
  std::string gpgv;
};

}  // namespace installer
