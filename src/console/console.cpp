/*
 * Writes the dialogue and reads answers, turning a failed write into the end of the run.
 * CheckOutput sets output_failed_ before exite throws, and the writers return early once it is
 * set, so text printed during the exit is dropped. ReadAnswer flushes first, so the prompt is out
 * before it waits.
 */
#include "console/console.h"

#include <cerrno>
#include <cstring>

#include "console/answer.h"
#include "console/exit.h"

namespace installer {

namespace {
constexpr int kMessagePageLines = 23;
}  // namespace

std::optional<std::string> ReadAnswer(Console& console) {
  if (console.asks_nothing()) return std::nullopt;
  console.Flush();
  std::istream& in = console.in();
  std::string answer;
  bool read_any = false;
  // A line of exactly 511 characters stops here with its newline unread, so the next call returns
  // an empty answer.
  while (answer.size() < kAnswerMax) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) break;
    read_any = true;
    if (c == '\n') break;
    answer.push_back(static_cast<char>(c));
  }
  // Input that ends without a newline still counts: "yes" and then end of input returns "yes".
  if (!read_any) return std::nullopt;
  return answer;
}

bool AskMore(Console& console, bool newline_before) {
  if (console.asks_nothing()) return true;
  if (newline_before) console << '\n';
  console.hprintf(MessageId::kMore);
  console << " [yes] ";
  std::optional<std::string> answer = ReadAnswer(console);
  return answer && (answer->empty() || IsYesWord(*answer));
}

void Console::CheckOutput() {
  if (output_failed_ || out_.good()) return;
  const int error = errno;
  output_failed_ = true;
  // The operators and Flush clear errno before writing, so zero means the stream failed without a
  // system error; EIO stands in.
  err_ << "standard output: " << std::strerror(error != 0 ? error : EIO) << '\n';
  err_.flush();
  exite(1);
}

void Console::nprintf(MessageId id) {
  if (output_failed_) return;
  int count = 0;
  catalogue_.ForEachLine(id, [&](std::string_view line) {
    if (count == kMessagePageLines) {
      if (!AskMore(*this, false)) return false;
      count = 0;
    }
    out_ << line << '\n';
    CheckOutput();
    ++count;
    return true;
  });
}

void Console::hprintf(MessageId id) {
  if (output_failed_) return;
  catalogue_.ForEachLine(id, [&](std::string_view line) {
    out_ << line;
    return true;
  });
  CheckOutput();
}

void Console::perror(const std::string& name) {
  // Taken first, since the flush below may change errno.
  const int error = errno;
  if (!output_failed_) out_.flush();
  err_ << name << ": " << std::strerror(error) << '\n';
  err_.flush();
}

Console& Console::operator<<(std::string_view text) {
  if (output_failed_) return *this;
  errno = 0;
  out_ << text;
  CheckOutput();
  return *this;
}

Console& Console::operator<<(char c) {
  if (output_failed_) return *this;
  errno = 0;
  out_ << c;
  CheckOutput();
  return *this;
}

Console& Console::operator<<(long long number) {
  if (output_failed_) return *this;
  errno = 0;
  out_ << number;
  CheckOutput();
  return *this;
}

void Console::Flush() {
  if (output_failed_) return;
  errno = 0;
  out_.flush();
  CheckOutput();
}

}  // namespace installer
