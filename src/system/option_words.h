#pragma once
// The words of a tool's command line, read as Unix tools read them:
// options may stand anywhere, "--" ends them, a lone "-" is an operand,
// and an option's value follows it as "--name=value" or "--name value".

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace installer {

// Whether `word` is an operand: after "--", or not an option at all.
inline bool IsOperand(const std::string& word, bool options_ended) {
  return options_ended || word.empty() || word[0] != '-' || word == "-";
}

// The value of the option `name` when arguments[i] is that option; `i`
// then stands on the last word the option took. Throws
// make_error("NAME needs WHAT") when its value is missing.
template <typename MakeError>
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& i,
                                       const std::string& name, MakeError make_error,
                                       const char* what = "a value") {
  const std::string& word = arguments[i];
  if (word.starts_with(name + "=")) return word.substr(name.size() + 1);
  if (word != name) return std::nullopt;
  if (i + 1 == arguments.size()) throw make_error(name + " needs " + what);
  return arguments[++i];
}

}  // namespace installer
