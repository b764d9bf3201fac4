/*
 * Cuts one manifest line into words in a single pass from left to right, with blanks and tabs as
 * the only separators; there is no escape, so a quoted word cannot hold a double quote.
 */
#include "authoring/manifest_words.h"

#include <stdexcept>

namespace installer::authoring {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<Word> SplitWords(std::string_view line) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) return words;
    Word word;
    // A quote matters only where a word begins: ab"c d" gives the two words ab"c and d", while ""
    // gives an empty word that is marked quoted.
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos)
        throw std::invalid_argument("a double quote is not closed");
      word.text = line.substr(i + 1, close - i - 1);
      word.quoted = true;
      i = close + 1;
      if (i < line.size() && !IsBlank(line[i]))
        throw std::invalid_argument("a closing double quote must be followed by a blank");
    } else {
      const std::size_t start = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      word.text = line.substr(start, i - start);
    }
    words.push_back(std::move(word));
  }
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace installer::authoring
