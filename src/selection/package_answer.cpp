/*
 * Turns the typed answer to the package question into a choice. The text is split into tokens,
 * with the default answer taking over when there are none; the start of the text is then tried as
 * a keyword, and failing that every token must be a number. The number list is sorted before its
 * range and duplicates are checked.
 */
#include "selection/package_answer.h"

#include <climits>
#include <string>

#include "console/answer.h"
#include "selection/package_selection.h"

namespace installer {

namespace {
constexpr std::string_view kSeparators = ", \n\t";

std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t at = text.find_first_not_of(kSeparators);
  while (at != std::string_view::npos) {
    const std::size_t end = text.find_first_of(kSeparators, at);
    // With no separator left, end is npos and substr takes the rest of the text.
    tokens.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    at = end == std::string_view::npos ? end : text.find_first_not_of(kSeparators, end);
  }
  return tokens;
}

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (strcmpe(text, word) == 0) return true;
  return false;
}

// The value of a string of digits; any value too large for an int is as
// invalid as one above the package count, so it saturates.
int ValueOf(std::string_view digits) {
  // Wider than int and checked after each digit, so the multiplication cannot overflow before the
  // early return.
  long long value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}
}  // namespace

PackageChoice ReadPackageAnswer(std::string_view answer, std::string_view default_answer,
                                int packages) {
  // The answer is a C string: a NUL byte typed into it ends it.
  answer = answer.substr(0, answer.find('\0'));
  std::vector<std::string_view> tokens = Tokens(answer);
  if (tokens.empty()) {
    // The answer itself is replaced too, because first_end below subtracts pointers that must lie
    // in the same text.
    answer = default_answer;
    tokens = Tokens(answer);
    if (tokens.empty()) return {PackageChoice::Kind::kInvalid, {}};
  }
  // "all, 3" gives the lead "all", while " all" keeps its leading blank in the lead.
  const std::size_t first_end =
      static_cast<std::size_t>(tokens.front().data() - answer.data()) + tokens.front().size();
  const std::string_view lead = answer.substr(0, first_end);
  if (IsOneOf(lead, {"all", "al", "a"})) return {PackageChoice::Kind::kAll, {}};
  if (IsOneOf(lead, {"none", "non", "no", "n"})) return {PackageChoice::Kind::kNone, {}};

  std::vector<int> numbers;
  numbers.reserve(tokens.size());
  for (std::string_view token : tokens) {
    if (!IsNumber(token)) return {PackageChoice::Kind::kInvalid, {}};
    const int value = ValueOf(token);
    if (value < 1) return {PackageChoice::Kind::kInvalid, {}};
    numbers.push_back(value);
  }
  // Sorting puts duplicates side by side: 3 1 3 becomes 1 3 3 and is rejected. KeepNumbered also
  // relies on ascending order, since it compares each package only with the next wanted number.
  SortIntArray(numbers);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] > packages) return {PackageChoice::Kind::kInvalid, {}};
    if (i > 0 && numbers[i] == numbers[i - 1]) return {PackageChoice::Kind::kInvalid, {}};
  }
  return {PackageChoice::Kind::kNumbers, std::move(numbers)};
}

}  // namespace installer
