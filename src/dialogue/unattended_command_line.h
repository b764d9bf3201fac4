#pragma once
// The command line of an unattended run: a mode word, then options that
// say everything the dialogue would ask.
//
//   install -load   --medium DIR --install-dir DIR [--selection FILE] [--list]
//   install -verify --medium DIR --install-dir DIR [--selection FILE]
//   install -remove --medium DIR --install-dir DIR --selection FILE [--list]
//   install --recover --install-dir DIR [--no-wait]
//
// -load and -remove take --no-wait too.
// Options come in any order after the mode word, each at most once; a
// value follows its option as the next word or after '='; "--" ends the
// options (no word may follow it).

#include <optional>
#include <string>
#include <vector>

namespace installer {

inline constexpr const char* kUnattendedUsage =
    "       install -load   --medium DIR --install-dir DIR [--selection FILE] [--list] [--no-wait]\n"
    "       install -verify --medium DIR --install-dir DIR [--selection FILE]\n"
    "       install -remove --medium DIR --install-dir DIR --selection FILE [--list] [--no-wait]\n"
    "       install --recover --install-dir DIR [--no-wait]\n";

// What "--help" adds to the help page.
inline constexpr const char* kUnattendedHelp =
    "\n"
    "Unattended runs ask no question and never read standard input:\n"
    "       install -load   --medium DIR --install-dir DIR [--selection FILE] [--list] [--no-wait]\n"
    "       install -verify --medium DIR --install-dir DIR [--selection FILE]\n"
    "       install -remove --medium DIR --install-dir DIR --selection FILE [--list] [--no-wait]\n"
    "       install --recover --install-dir DIR [--no-wait]\n"
    "  --medium DIR       the directory of the table of contents, or the one\n"
    "                     product directory below it\n"
    "  --install-dir DIR  an absolute path; -load makes it when it is missing\n"
    "  --selection FILE   the packages by title, a line each: the module title,\n"
    "                     a tab, and a package title, all, none or default; '#'\n"
    "                     begins a comment; '-' reads standard input. For -load\n"
    "                     and -verify a module not named takes its default;\n"
    "                     -remove takes only what the file names.\n"
    "  --list             list the file names while loading or removing\n"
    "  --no-wait          end with status 1, naming the holder, when another\n"
    "                     load, removal or recovery holds the install directory\n"
    "  --recover          undo a load that was interrupted (killed, a power cut)\n"
    "                     in the install directory, from its journal\n"
    "A command line whose first word, or any later word, begins with \"--\" is\n"
    "an unattended one.\n"
    "Exit status: 0 done (-verify: every selected path is there), 1 failed\n"
    "(nothing loaded when a load fails; -verify could not verify), 2 usage,\n"
    "3 -verify found selected paths missing (its report names them), 128 plus\n"
    "the number of a signal that ended the run.\n";

struct UnattendedOptions {
  int mode = 0;  // kLoad, kVerify or kRemove
  std::string medium;
  std::string install_directory;  // absolute
  std::optional<std::string> selection;
  bool list = false;
  bool wait = true;  // false with --no-wait
};

struct RecoveryOptions {
  std::string install_directory;  // absolute
  bool wait = true;
};

// Whether `arguments` (the command first) are judged as an unattended
// command line: the first argument begins with "--", or any later one does.
// Such a command line is never the dialogue's, and its errors are usage
// errors.
bool IsUnattendedForm(const std::vector<std::string>& arguments);

// Reads arguments[1] (the mode word) and the options after it. On a usage
// error returns nullopt and says why in `error`, naming the word.
std::optional<UnattendedOptions> ReadUnattendedOptions(const std::vector<std::string>& arguments,
                                                       std::string& error);

// Reads the words after "--recover" (arguments[1]). On a usage error
// returns nullopt and says why in `error`.
std::optional<RecoveryOptions> ReadRecoveryOptions(const std::vector<std::string>& arguments,
                                                   std::string& error);

}  // namespace installer
