#pragma once
// Splits a manifest line into words at blanks and tabs. A word that begins
// with a double quote runs to the next double quote, blanks included.

#include <string>
#include <string_view>
#include <vector>

namespace installer::authoring {

struct Word {
  std::string text;  // without the quotes
  bool quoted = false;
};

// The words of `line`. Throws std::invalid_argument with a message for a
// quote left open or a closing quote not followed by a blank.
std::vector<Word> SplitWords(std::string_view line);

// `text` without leading and trailing blanks and tabs.
std::string_view Trim(std::string_view text);

}  // namespace installer::authoring
