#include "dialogue/unattended_command_line.h"

#include <array>
#include <string_view>

#include "dialogue/session.h"

namespace installer {

namespace {
constexpr std::array<std::string_view, 4> kOptions = {"--medium", "--install-dir", "--selection",
                                                      "--list"};

// The option a word names ("--medium" for "--medium=x"), or empty.
std::string_view OptionOf(std::string_view word) {
  const std::string_view name = word.substr(0, word.find('='));
  for (std::string_view option : kOptions)
    if (name == option) return option;
  return {};
}
}  // namespace

bool HasUnattendedOption(const std::vector<std::string>& arguments) {
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    if (arguments[i] == "--") break;
    if (!OptionOf(arguments[i]).empty()) return true;
  }
  return false;
}

std::optional<UnattendedOptions> ReadUnattendedOptions(const std::vector<std::string>& arguments,
                                                       std::string& error) {
  UnattendedOptions options;
  options.mode = arguments.size() >= 2 ? ModeOf(arguments[1]) : kNoMode;
  if (options.mode == kNoMode) {
    error = "the first word must be -load, -verify or -remove";
    return std::nullopt;
  }
  std::optional<std::string> medium, install_directory;
  bool ended = false;
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (!ended && word == "--") {
      ended = true;
      continue;
    }
    const std::string_view option = ended ? std::string_view() : OptionOf(word);
    if (option.empty()) {
      error = (!ended && word.size() > 1 && word[0] == '-' ? "unknown option: "
                                                           : "unexpected argument: ") +
              word;
      return std::nullopt;
    }
    const std::size_t equals = word.find('=');
    if (option == "--list") {
      if (equals != std::string::npos) {
        error = "--list takes no value";
        return std::nullopt;
      }
      if (options.mode == kVerify) {
        error = "--list is not an option of -verify";
        return std::nullopt;
      }
      if (options.list) {
        error = "--list given twice";
        return std::nullopt;
      }
      options.list = true;
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    }
    if (value.empty()) {
      error = std::string(option) + " needs a value";
      return std::nullopt;
    }
    std::optional<std::string>& slot = option == "--medium"        ? medium
                                       : option == "--install-dir" ? install_directory
                                                                   : options.selection;
    if (slot) {
      error = std::string(option) + " given twice";
      return std::nullopt;
    }
    slot = value;
  }
  if (!medium) {
    error = "--medium is missing";
    return std::nullopt;
  }
  if (!install_directory) {
    error = "--install-dir is missing";
    return std::nullopt;
  }
  if ((*install_directory)[0] != '/') {
    error = "--install-dir must be an absolute path: " + *install_directory;
    return std::nullopt;
  }
  options.medium = *medium;
  options.install_directory = *install_directory;
  return options;
}

}  // namespace installer
