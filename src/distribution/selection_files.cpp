#include "distribution/selection_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "dialogue/exit.h"
#include "distribution/line_reader.h"
#include "messages/console.h"

namespace installer {

namespace {
constexpr std::size_t kWriteBuffer = 1 << 16;

[[noreturn]] void Fail(Console& console, const std::string& path) {
  console.perror(path);
  exite(1);
}

int OpenOrExit(Console& console, const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) Fail(console, path);
  return fd;
}
}  // namespace

InputLines::InputLines(Console& console, const std::string& path)
    : fd_(OpenOrExit(console, path, O_RDONLY)), scanner_(fd_) {}

InputLines::~InputLines() { ::close(fd_); }

bool InputLines::Next(std::string_view& line) {
  std::string_view raw;
  std::int64_t offset;
  if (!scanner_.Next(raw, offset)) return false;
  line = LineScanner::Text(raw);
  return true;
}

// Emptying a file at open (O_TRUNC) makes ext4 start writing it to disk
// when it is closed, which costs milliseconds per file on every module.
// Writing over the old content and cutting the file behind the last byte
// written leaves the same content without that.
OutputFile::OutputFile(Console& console, const std::string& path, Mode mode)
    : file_(nullptr), mode_(mode) {
  const int fd = OpenOrExit(console, path,
                            O_WRONLY | O_CREAT | (mode == Mode::kAppend ? O_APPEND : 0));
  file_ = ::fdopen(fd, mode == Mode::kAppend ? "a" : "w");
  if (file_ == nullptr) {
    ::close(fd);
    Fail(console, path);
  }
  std::setvbuf(file_, nullptr, _IOFBF, kWriteBuffer);
}

OutputFile::~OutputFile() {
  if (mode_ == Mode::kReplace && std::fflush(file_) == 0) {
    const off_t written = ::ftello(file_);
    if (written >= 0) [[maybe_unused]] int ignored = ::ftruncate(::fileno(file_), written);
  }
  std::fclose(file_);
}

void OutputFile::Write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), file_);
}

void RequireOpen(Console& console, const LineReader& reader, const std::string& path) {
  if (!reader.is_open()) Fail(console, path);
}

void RemoveOrExit(Console& console, const std::string& path) {
  if (std::remove(path.c_str()) != 0) Fail(console, path);
}

std::string ModuleKey(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "%02d", n);
  return std::string(key, 2);
}

}  // namespace installer
