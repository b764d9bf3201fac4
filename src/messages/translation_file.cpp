/*
 * Splits a translation file's text into lines and each line at its first comma into an id and a
 * text. Reading stops at the first line without a comma, and any failure discards all records.
 */
#include "messages/translation_file.h"

#include <cctype>
#include <limits>
#include <new>

namespace installer {

std::int32_t ParseMessageId(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
    negative = line[i] == '-';
    ++i;
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  std::int64_t value = 0;
  for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
    value = value * 10 + (line[i] - '0');
    // The cap is one above kMax so that a negated value still reaches kMin: "-9999999999" is held
    // at 2147483648 and gives -2147483648, while the positive form is clamped to 2147483647.
    if (value > kMax + 1) value = kMax + 1;  // keeps the sum small; clamped below
  }
  if (negative) value = -value;
  if (value > kMax) return static_cast<std::int32_t>(kMax);
  if (value < kMin) return static_cast<std::int32_t>(kMin);
  return static_cast<std::int32_t>(value);
}

TranslationRead ReadTranslationText(std::string_view text) {
  TranslationRead read;
  try {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      ++read.line;
      // A line holding only a carriage return is not empty, so it goes on to the comma test and
      // counts as a format error.
      if (line.empty()) continue;
      const std::size_t comma = line.find(',');
      if (comma == std::string_view::npos) {
        read.outcome = TranslationRead::Outcome::kFormatError;
        break;
      }
      read.records.push_back(MessageRecord{ParseMessageId(line.substr(0, comma)),
                                           std::string(line.substr(comma + 1))});
    }
  } catch (const std::bad_alloc&) {
    read.outcome = TranslationRead::Outcome::kNoMemory;
  }
  if (read.outcome != TranslationRead::Outcome::kComplete) read.records.clear();
  // Leaves a line number only with a format error; after success or lack of memory it is 0.
  if (read.outcome != TranslationRead::Outcome::kFormatError) read.line = 0;
  return read;
}

}  // namespace installer
