#include "dialogue/unattended_command_line.h"

#include <array>
#include <string_view>

#include "dialogue/session.h"

namespace installer {

namespace {
constexpr std::array<std::string_view, 5> kOptions = {"--medium", "--install-dir", "--selection",
                                                      "--list", "--no-wait"};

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
    if (option == "--no-wait") {
      if (equals != std::string::npos || options.mode == kVerify || !options.wait) {
        error = equals != std::string::npos ? "--no-wait takes no value"
                : options.mode == kVerify  ? "--no-wait is not an option of -verify"
                                           : "--no-wait given twice";
        return std::nullopt;
      }
      options.wait = false;
      continue;
    }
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

std::optional<RecoveryOptions> ReadRecoveryOptions(const std::vector<std::string>& arguments,
                                                   std::string& error) {
  RecoveryOptions options;
  std::optional<std::string> install_directory;
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    const std::string_view name = std::string_view(word).substr(0, word.find('='));
    if (name == "--no-wait" && name.size() == word.size() && options.wait) {
      options.wait = false;
    } else if (name == "--install-dir" && !install_directory) {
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
