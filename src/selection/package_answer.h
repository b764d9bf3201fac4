#pragma once
// Reading an answer to the package question: a keyword ("all", "none" and
// their abbreviations) or a list of package numbers.

#include <string_view>
#include <vector>

namespace installer {

struct PackageChoice {
  enum class Kind { kAll, kNone, kNumbers, kInvalid };
  Kind kind;
  std::vector<int> numbers;  // kNumbers: ascending, distinct, 1..packages
};

// Reads `answer` (its newline removed). Tokens are split at commas, blanks,
// newlines and tabs; an answer without tokens stands for `default_answer`.
// A keyword counts only when the answer begins with it (the text from the
// first character to the end of the first token), whatever follows. Any
// other answer must be a list of decimal numbers from 1 to `packages`, each
// given once, in any order.
PackageChoice ReadPackageAnswer(std::string_view answer, std::string_view default_answer,
                                int packages);

}  // namespace installer
