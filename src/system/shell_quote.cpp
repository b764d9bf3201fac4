/*
 * Wraps a text in single quotes for the shell: a'b becomes 'a'\''b', and an empty text becomes ''.
 */
#include "system/shell_quote.h"

namespace installer {

std::string ShellQuote(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

}  // namespace installer
