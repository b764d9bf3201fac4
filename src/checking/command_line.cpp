/*
 * Turns checkmedium's words into CheckOptions in two steps: a loop takes the options and collects
 * the operands, then the rules on which options go together are applied to the whole. Because
 * these rules run after the loop, the order of the words does not matter to them. Apart from help
 * and version, the result is either a question to the record or the check of one medium; anything
 * else throws UsageError, which the caller prints with ReportUsageError.
 */
#include "checking/command_line.h"

#include <string_view>

#include "system/option_words.h"

namespace installer::checking {

// Shows only the first line of kCheckUsage, newline included, and leaves the other forms to
// --help.
void ReportUsageError(std::ostream& err, const std::string& reason) {
  const std::string_view usage(kCheckUsage);
  err << "checkmedium: " << reason << '\n'
      << usage.substr(0, usage.find('\n') + 1)
      << "Try 'checkmedium --help' for more information.\n";
}

CheckOptions ParseCheckCommandLine(const std::vector<std::string>& arguments) {
  CheckOptions options;
  std::vector<std::string> operands;
  bool options_end = false;
  bool installed = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (IsOperand(word, options_end)) {
      operands.push_back(word);
    } else if (word == "--") {
      options_end = true;
    } else if (word == "--help") {
      options.help = true;
    } else if (word == "--version") {
      options.version = true;
    } else if (word == "--strict") {
      options.strict = true;
    } else if (word == "--absent-is-problem") {
      options.absent_is_problem = true;
    } else if (word == "--state") {
      options.state = true;
    } else if (auto selection = OptionValue(
                   arguments, i, "--selection",
                   [](const std::string& message) { return UsageError(message); }, "FILE")) {
      if (selection->empty()) throw UsageError("the selection FILE is empty");
      options.selection = *selection;
    } else if (auto dir = OptionValue(
                   arguments, i, "--installed",
                   [](const std::string& message) { return UsageError(message); }, "INSTALL_DIR")) {
      options.install_dir = *dir;
      installed = true;
    } else if (word == "--changed") {
      options.changed = true;
    } else if (auto owner = OptionValue(
                   arguments, i, "--owner",
                   [](const std::string& message) { return UsageError(message); }, "PATH")) {
      if (owner->empty()) throw UsageError("the --owner PATH is empty");
      options.owners.push_back(*owner);
    } else if (auto package = OptionValue(
                   arguments, i, "--paths",
                   [](const std::string& message) { return UsageError(message); },
                   "MODULE<TAB>PACKAGE")) {
      const std::size_t tab = package->find('\t');
      // A tab at index 0 leaves no module, one at the last index no package, and a second one
      // makes the split ambiguous.
      if (tab == std::string::npos || tab == 0 || tab + 1 == package->size() ||
          package->find('\t', tab + 1) != std::string::npos)
        throw UsageError("--paths needs MODULE<TAB>PACKAGE: two titles and one tab between them");
      options.package_paths = *package;
    } else if (auto keyring = OptionValue(
                   arguments, i, "--keyring",
                   [](const std::string& message) { return UsageError(message); }, "KEYRING")) {
      if (keyring->empty()) throw UsageError("KEYRING is empty");
      options.keyrings.push_back(*keyring);
    } else {
      throw UsageError("unknown option " + word);
    }
    // Tested after every word, so a later --installed cannot cover up an empty one. An empty
    // `install_dir` means elsewhere that no install directory was asked for, so it must not get
    // through.
    if (installed && options.install_dir.empty()) throw UsageError("INSTALL_DIR is empty");
  }
  // Help and version skip the rules below, so they work beside any combination; an unknown or
  // malformed option has already thrown.
  if (options.help || options.version) return options;
  // Counts kinds of question, not values: two --owner count as one, --state with --owner as two.
  const int questions = (options.state ? 1 : 0) + (options.changed ? 1 : 0) +
                        (options.owners.empty() ? 0 : 1) + (options.package_paths.empty() ? 0 : 1);
  // --state is left out because it is also valid with a medium; these three are answered by the
  // record alone.
  const char* record_question = options.changed                  ? "--changed"
                                : !options.owners.empty()        ? "--owner"
                                : !options.package_paths.empty() ? "--paths"
                                                                 : nullptr;
  // Options that only mean something with a medium are refused here rather than ignored.
  if (operands.empty() && installed) {
    options.record = true;
    if (questions > 1)
      throw UsageError("one question at a time: --state, --changed, --owner or --paths");
    if (options.strict) throw UsageError("--strict needs MEDIUM_DIR");
    if (options.absent_is_problem) throw UsageError("--absent-is-problem needs MEDIUM_DIR");
    if (!options.selection.empty()) throw UsageError("--selection needs MEDIUM_DIR");
    if (!options.keyrings.empty()) throw UsageError("--keyring needs MEDIUM_DIR");
    return options;
  }
  // Reached with a medium or without --installed; the message names whichever is at fault.
  if (record_question != nullptr)
    throw UsageError(std::string(record_question) +
                     (installed ? " takes no MEDIUM_DIR" : " needs --installed"));
  if (operands.size() != 1)
    throw UsageError(operands.empty() ? "MEDIUM_DIR is missing" : "more than one MEDIUM_DIR");
  options.medium_dir = operands[0];
  if (options.absent_is_problem && !installed)
    throw UsageError("--absent-is-problem needs --installed");
  if (!options.selection.empty() && !options.state) throw UsageError("--selection needs --state");
  if (options.state) {
    if (!installed) throw UsageError("--state needs --installed");
    if (options.absent_is_problem) throw UsageError("--state takes no --absent-is-problem");
    if (options.strict) throw UsageError("--state takes no --strict");
  }
  return options;
}

}  // namespace installer::checking
