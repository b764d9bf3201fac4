#pragma once
// The line format of a message translation file: "id,text" per line.

#include <cstdint>
#include <string_view>
#include <vector>

#include "messages/catalogue.h"

namespace installer {

// The message id at the start of a line, read as a signed decimal number
// the way atoi reads it: leading white space, an optional sign, digits.
// A line that does not begin with a number gives 0; a number beyond the
// 32-bit range is clamped to it.
std::int32_t ParseMessageId(std::string_view line);

struct TranslationRead {
  enum class Outcome {
    kComplete,     // every line read
    kFormatError,  // `line` holds more than its newline but no comma
    kNoMemory,     // a text could not be stored
  };
  Outcome outcome = Outcome::kComplete;
  std::vector<MessageRecord> records;  // in file order, never sorted
  int line = 0;                        // number of the faulty line, counted from 1 over every line
};

// Reads the whole content of a translation file, line by line. Every line,
// however long, is taken whole; a line holding only its newline is skipped
// but counted, and a last line without a newline is a line.
// The text of a record is everything after the first comma, unchanged
// (blanks, further commas and a carriage return included). There is no
// limit on the number of lines.
TranslationRead ReadTranslationText(std::string_view text);

}  // namespace installer
