#pragma once
// checkmedium's command line.

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace installer::checking {

struct CheckOptions {
  std::string medium_dir;
  std::string install_dir;  // empty: the medium alone is checked
  bool absent_is_problem = false;
  bool strict = false;  // warnings count as problems
  // Keyring files or directories of keyrings: when any is given, the
  // checksum list must carry a signature that their keys verify.
  std::vector<std::string> keyrings;
  // The state of every package in the install directory, as JSON.
  bool state = false;
  std::string selection;  // with state: the selection file; "-" standard input
  // Without MEDIUM_DIR, questions answered from the install directory's
  // record: the packages (none of the below), their state (`state`), the
  // packages that own each of `owners`, the paths of `package_paths`, what
  // changed since the load (`changed`).
  bool record = false;
  std::vector<std::string> owners;
  std::string package_paths;  // "MODULE TITLE<TAB>PACKAGE TITLE"
  bool changed = false;
  bool help = false;
  bool version = false;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char kCheckUsage[] =
    "Usage: checkmedium [--strict] MEDIUM_DIR [--installed INSTALL_DIR [--absent-is-problem]]\n"
    "       checkmedium --keyring KEYRING [--keyring KEYRING]... [OPTION]... MEDIUM_DIR\n"
    "       checkmedium --state [--selection FILE] [--keyring KEYRING]... MEDIUM_DIR\n"
    "                   --installed INSTALL_DIR\n"
    "       checkmedium --installed INSTALL_DIR\n"
    "                   [--state | --changed | --owner PATH... | --paths 'MODULE<TAB>PACKAGE']\n"
    "       checkmedium --help | --version\n";

// Prints "checkmedium: " and `reason`, the usage line and a pointer to
// --help on `err`.
void ReportUsageError(std::ostream& err, const std::string& reason);

// Options may stand before or after MEDIUM_DIR; "--" ends them. Without
// MEDIUM_DIR, --installed asks the install directory's record. Throws
// UsageError naming what is wrong.
CheckOptions ParseCheckCommandLine(const std::vector<std::string>& arguments);

}  // namespace installer::checking
