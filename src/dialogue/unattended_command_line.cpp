/*
 * Reads the words of a command line that asks no questions into a set of options, or into one
 * message about the first thing found wrong. A table says which modes allow or need each option
 * and whether it takes a value, and the general reader follows it; the recovery reader knows two
 * options and tests them directly. Both start at word 2, after the program and the mode or
 * "--recover", and return nothing once they have set the error.
 */
#include "dialogue/unattended_command_line.h"

#include <array>
#include <string_view>

#include "dialogue/session.h"

namespace installer {

namespace {

// Gives each mode its own bit: load 2, verify 4, remove 8, so kEveryMode is 14.
constexpr unsigned Bit(int mode) { return 1U << mode; }
constexpr unsigned kEveryMode = Bit(kLoad) | Bit(kVerify) | Bit(kRemove);

// The mode words of an unattended run, for its messages.
constexpr std::string_view kModeWords = "-load, -verify or -remove";

// An option of the unattended command line.
struct OptionRule {
  std::string_view name;
  bool takes_value;
  unsigned modes;     // the modes it belongs to (Bit of each)
  unsigned required;  // the modes that cannot do without it
  std::string_view why_required;  // for a mode that needs it when others do not
};

// These values index both kOptions and the values given, so their order must match the table's.
// kOptionCount also stands for a word that names no option.
enum Option : std::size_t { kMedium, kInstallDir, kSelection, kList, kNoWait, kOptionCount };

// In the order their absence is reported.
constexpr std::array<OptionRule, kOptionCount> kOptions = {{
    {"--medium", true, kEveryMode, kEveryMode, {}},
    {"--install-dir", true, kEveryMode, kEveryMode, {}},
    // A removal deletes only what a selection file names: it has no
    // defaults to fall back on.
    {"--selection", true, kEveryMode, Bit(kRemove),
     "-remove deletes only the packages a selection file names"},
    {"--list", false, Bit(kLoad) | Bit(kRemove), 0, {}},
    {"--no-wait", false, Bit(kLoad) | Bit(kRemove), 0, {}},
}};

// The option `word` names ("--medium" for "--medium=x"), or kOptionCount.
std::size_t OptionOf(std::string_view word) {
  // Without '=' find returns npos and substr keeps the whole word. The name must match in full:
  // "--med" is not taken for "--medium".
  const std::string_view name = word.substr(0, word.find('='));
  for (std::size_t i = 0; i < kOptions.size(); ++i)
    if (name == kOptions[i].name) return i;
  return kOptionCount;
}

bool BeginsWithTwoDashes(const std::string& word) { return word.starts_with("--"); }

}  // namespace

// The program's own path is skipped, but the mode's place is not: a line that begins with
// "--medium" also counts, and is then refused for its unknown mode.
bool IsUnattendedForm(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i)
    if (BeginsWithTwoDashes(arguments[i])) return true;
  return false;
}

std::optional<UnattendedOptions> ReadUnattendedOptions(const std::vector<std::string>& arguments,
                                                       std::string& error) {
  const auto fail = [&error](std::string why) {
    error = std::move(why);
    return std::nullopt;
  };
  UnattendedOptions options;
  if (arguments.size() < 2) return fail(std::string("no mode: the first word must be ") +
                                        std::string(kModeWords));
  const std::string& mode_word = arguments[1];
  options.mode = ModeOf(mode_word);
  if (options.mode == kNoMode)
    return fail("unknown mode: " + mode_word + "; the first word must be " +
                std::string(kModeWords));

  // An option without a value is stored as an empty string, so being given shows in has_value, not
  // in the text.
  std::array<std::optional<std::string>, kOptionCount> given;
  bool ended = false;
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (!ended && word == "--") {
      ended = true;
      continue;
    }
    // No option is looked for after "--", and there are no plain arguments, so any word that
    // follows it is refused as unexpected.
    const std::size_t option = ended ? kOptionCount : OptionOf(word);
    if (option == kOptionCount)
      return fail((!ended && word.size() > 1 && word[0] == '-' ? "unknown option: "
                                                               : "unexpected argument: ") +
                  word);
    const OptionRule& rule = kOptions[option];
    const std::string name(rule.name);
    // "-verify --list" is refused here: verify's bit, 4, is not among load's and remove's, 2 and
    // 8.
    if ((rule.modes & Bit(options.mode)) == 0)
      return fail(name + " is not an option of " + mode_word);
    if (given[option]) return fail(name + " given twice");
    const std::size_t equals = word.find('=');
    std::string value;
    if (!rule.takes_value) {
      if (equals != std::string::npos) return fail(name + " takes no value");
    } else if (equals != std::string::npos) {
      value = word.substr(equals + 1);
      if (value.empty()) return fail(name + " needs a value");
    } else if (i + 1 < arguments.size() && !BeginsWithTwoDashes(arguments[i + 1])) {
      // The value's word is consumed here, so the loop does not read it as an option. A value that
      // itself begins with two dashes has to be written after '='.
      value = arguments[++i];
      if (value.empty()) return fail(name + " needs a value");
    } else {
      // The next word is another option, not this one's value.
      return fail(name + " needs a value");
    }
    given[option] = std::move(value);
  }
  // Runs after all words are read, so options may come in any order. Without "--selection" a load
  // passes and a removal fails.
  for (std::size_t option = 0; option < kOptions.size(); ++option) {
    const OptionRule& rule = kOptions[option];
    if ((rule.required & Bit(options.mode)) == 0 || given[option]) continue;
    return fail(std::string(rule.name) + " is missing" +
                (rule.why_required.empty() ? "" : ": " + std::string(rule.why_required)));
  }

  // Both are required in every mode, so the loop above has already returned if either is absent.
  options.medium = *given[kMedium];
  options.install_directory = *given[kInstallDir];
  // Empty values were refused above, so there is a first character to look at.
  if (options.install_directory[0] != '/')
    return fail("--install-dir must be an absolute path: " + options.install_directory);
  options.selection = given[kSelection];
  options.list = given[kList].has_value();
  options.wait = !given[kNoWait].has_value();
  return options;
}

std::optional<RecoveryOptions> ReadRecoveryOptions(const std::vector<std::string>& arguments,
                                                   std::string& error) {
  RecoveryOptions options;
  std::optional<std::string> install_directory;
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    const std::string_view name = std::string_view(word).substr(0, word.find('='));
    // The size test refuses "--no-wait=x", and wait, already false after the first "--no-wait",
    // sends a second one to the error branch.
    if (name == "--no-wait" && name.size() == word.size() && options.wait) {
      options.wait = false;
    } else if (name == "--install-dir" && !install_directory) {
      // Takes what follows '=', else the next word whatever it begins with, else nothing.
      // "--install-dir --no-wait" thus reads "--no-wait" as the directory, which then fails the
      // test for an absolute path.
      std::string value = name.size() < word.size() ? word.substr(name.size() + 1)
                          : i + 1 < arguments.size() ? arguments[++i]
                                                     : std::string();
      if (value.empty()) {
        error = "--install-dir needs a value";
        return std::nullopt;
      }
      install_directory = std::move(value);
    } else {
      error = (word.starts_with("-") ? "not an option of --recover here: " : "unexpected argument: ") + word;
      return std::nullopt;
    }
  }
  if (!install_directory) {
    error = "--install-dir is missing";
    return std::nullopt;
  }
  if ((*install_directory)[0] != '/') {
    error = "--install-dir must be an absolute path: " + *install_directory;
    return std::nullopt;
  }
  options.install_directory = *install_directory;
  return options;
}

}  // namespace installer
