#pragma once
// Answers: one line of at most 511 characters, and the classes every
// question reads them by.

#include <optional>
#include <string>
#include <string_view>

namespace installer {

// Longest answer taken in one read; the rest of a longer line is the next
// answer.
inline constexpr std::size_t kAnswerMax = 511;

// 0 when the texts are equal ignoring case (lower-cased under the current
// locale), else the non-zero result of comparing the lower-cased copies.
int strcmpe(std::string_view a, std::string_view b);
// 1 when the text is non-empty and all decimal digits, else 0.
int IsNumber(std::string_view text);
// 1 for "q", "qu", "qui", "quit" in any case, else 0.
int Quit(std::string_view answer);
// "y", "ye", "yes" in any case.
bool IsYesWord(std::string_view answer);
// "n", "no" in any case.
bool IsNoWord(std::string_view answer);

enum class AnswerClass {
  kEmpty,     // take the default
  kQuit,      // a quit word
  kStepBack,  // "^"
  kHelp,      // "?"
  kYes,
  kNo,
  kOther,
};

// The class of an answer, tested on the whole answer with no trimming.
AnswerClass Classify(std::string_view answer);

}  // namespace installer
