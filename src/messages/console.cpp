/*
 * Prints catalogue messages and plain values on the output stream and system errors on the error
 * stream; nprintf pages its text, while hprintf writes it without newlines.
 */
#include "messages/console.h"

#include <cerrno>
#include <cstring>

#include "dialogue/question.h"

namespace installer {

namespace {
constexpr int kMessagePageLines = 23;
}  // namespace

void Console::nprintf(int id) {
  int count = 0;
  catalogue_.ForEachLine(id, [&](std::string_view line) {
    // Tested before printing, so a message of exactly 23 lines asks nothing and one of 24 asks
    // once, before its last line.
    if (count == kMessagePageLines) {
      if (!AskMore(*this, false)) return false;
      count = 0;
    }
    out_ << line << '\n';
    ++count;
    return true;
  });
}

void Console::hprintf(int id) {
  catalogue_.ForEachLine(id, [&](std::string_view line) {
    out_ << line;
    return true;
  });
}

void Console::perror(const std::string& name) {
  // Saved first, because flushing the output may itself change errno.
  const int error = errno;
  out_.flush();
  err_ << name << ": " << std::strerror(error) << '\n';
  err_.flush();
}

Console& Console::operator<<(std::string_view text) {
  out_ << text;
  return *this;
}

Console& Console::operator<<(char c) {
  out_ << c;
  return *this;
}

Console& Console::operator<<(long long number) {
  out_ << number;
  return *this;
}

void Console::Flush() { out_.flush(); }

}  // namespace installer
