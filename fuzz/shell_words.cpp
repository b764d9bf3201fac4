/*
 * Decodes shell-quoted words in one pass from left to right, giving up at the first form it does
 * not know. ReadWords calls ReadWord repeatedly on one shared position, which ReadWord moves past
 * each piece it decodes.
 */
#include "shell_words.h"

#include <cctype>

namespace fuzzing {

namespace {

// Characters that stand for themselves outside quotes, wherever they are
// in a word.
bool IsPlain(char c) {
  // Without the cast, a byte above 127 could reach isalnum as a negative value, which is
  // undefined.
  if (std::isalnum(static_cast<unsigned char>(c)) != 0) return true;
  switch (c) {
    case '/':
    case '.':
    case '_':
    case '-':
    case '+':
    case ',':
    case ':':
    case '@':
    case '%':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> ReadWord(std::string_view text, std::size_t& at, std::string_view ends) {
  const auto at_end = [&] {
    return at >= text.size() || ends.find(text[at]) != std::string_view::npos;
  };
  // Tested apart from the loop, so that '' still gives an empty word.
  if (at_end()) return std::nullopt;
  std::string word;
  while (!at_end()) {
    const char c = text[at];
    if (c == '\'') {
      const std::size_t close = text.find('\'', at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      // Adjacent pieces join: 'a'\''b' gives a, ' and b, so a'b.
      word.append(text.substr(at + 1, close - at - 1));
      at = close + 1;
    } else if (c == '\\') {
      if (at + 1 >= text.size() || text[at + 1] == '\n') return std::nullopt;
      word += text[at + 1];
      at += 2;
    } else if (IsPlain(c)) {
      word += c;
      ++at;
    } else {
      return std::nullopt;
    }
  }
  return word;
}

std::optional<std::vector<std::string>> ReadWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  for (;;) {
    std::optional<std::string> word = ReadWord(text, at);
    if (!word) return std::nullopt;
    words.push_back(std::move(*word));
    if (at == text.size()) return words;
    // After a doubled or trailing blank the next ReadWord finds no word, and the whole text is
    // refused.
    ++at;  // the single blank between words
  }
}

}  // namespace fuzzing
