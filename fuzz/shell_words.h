#pragma once
// A reader of command words by the POSIX command interpreter's quoting
// rules, for the forms the installer writes: single-quoted stretches, a
// backslash escaping the next character, and plain characters that mean
// nothing to the interpreter. Used to check, without a shell, what word a
// program receives.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

// Reads the word that starts at `at` and ends at the next unquoted
// character of `ends` (or the end of the text), unquoted; `at` is left
// there.
// nullopt when there is no word there, a single quote is not closed, a
// backslash ends the text or escapes a newline, or an unquoted character
// would mean something to the interpreter (an operator, an expansion, a
// wildcard, a double quote, a tab or newline).
std::optional<std::string> ReadWord(std::string_view text, std::size_t& at,
                                    std::string_view ends = " ");

// The words of `text`, separated by single blanks, the whole text read.
std::optional<std::vector<std::string>> ReadWords(std::string_view text);

}  // namespace fuzzing
