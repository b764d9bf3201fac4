/*
 * Sorts a typed answer into a class by comparing it, lower-cased, with short word lists. Classify
 * runs its tests in order and the first match wins; the word tests all go through strcmpe.
 */
#include "console/answer.h"

#include <cctype>
#include <cstring>

namespace installer {

namespace {
std::string Lowered(std::string_view text) {
  // Texts that differ only after the first 511 characters therefore compare equal.
  std::string copy(text.substr(0, kAnswerMax));
  // tolower is undefined for negative values other than EOF, which a plain char can hold.
  for (char& c : copy) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return copy;
}

bool OneOf(std::string_view answer, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (strcmpe(answer, word) == 0) return true;
  return false;
}
}  // namespace

int strcmpe(std::string_view a, std::string_view b) {
  const std::string la = Lowered(a);
  const std::string lb = Lowered(b);
  // Byte by byte as ordinary C strings: an embedded NUL ends a text.
  return std::strcmp(la.c_str(), lb.c_str());
}

int IsNumber(std::string_view text) {
  // Without this test an empty text would pass the loop and count as a number.
  if (text.empty()) return 0;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  return 1;
}

int Quit(std::string_view answer) { return OneOf(answer, {"q", "qu", "qui", "quit"}) ? 1 : 0; }

bool IsYesWord(std::string_view answer) { return OneOf(answer, {"y", "ye", "yes"}); }

bool IsNoWord(std::string_view answer) { return OneOf(answer, {"n", "no"}); }

// "YE" gives kYes, but "yes " with a trailing blank gives kOther.
AnswerClass Classify(std::string_view answer) {
  if (answer.empty()) return AnswerClass::kEmpty;
  if (Quit(answer)) return AnswerClass::kQuit;
  if (answer == "^") return AnswerClass::kStepBack;
  if (answer == "?") return AnswerClass::kHelp;
  if (IsYesWord(answer)) return AnswerClass::kYes;
  if (IsNoWord(answer)) return AnswerClass::kNo;
  return AnswerClass::kOther;
}

}  // namespace installer
