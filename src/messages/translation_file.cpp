#include "messages/translation_file.h"

#include <stdio.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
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
    if (value > kMax + 1) value = kMax + 1;  // keeps the sum small; clamped below
  }
  if (negative) value = -value;
  if (value > kMax) return static_cast<std::int32_t>(kMax);
  if (value < kMin) return static_cast<std::int32_t>(kMin);
  return static_cast<std::int32_t>(value);
}

namespace {

// A line buffer that getline grows as needed, released on every way out.
struct LineBuffer {
  char* data = nullptr;
  std::size_t capacity = 0;
  ~LineBuffer() { std::free(data); }
};

}  // namespace

TranslationRead ReadTranslationFile(std::FILE* file) {
  TranslationRead read;
  LineBuffer buffer;
  try {
    for (;;) {
      errno = 0;
      const ssize_t length = getline(&buffer.data, &buffer.capacity, file);
      if (length < 0) {
        if (errno == ENOMEM) {
          read.outcome = TranslationRead::Outcome::kNoMemory;
        } else if (std::ferror(file)) {
          read.outcome = TranslationRead::Outcome::kReadError;
          read.error = errno;
        }
        break;
      }
      ++read.line;
      std::string_view line(buffer.data, static_cast<std::size_t>(length));
      if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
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
  if (read.outcome != TranslationRead::Outcome::kFormatError) read.line = 0;
  return read;
}

}  // namespace installer
