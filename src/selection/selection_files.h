#pragma once
// File plumbing shared by the package selection functions. Every open,
// read, write, truncation and close that fails is reported under the
// file's name and ends the run through exite(1), which deletes the working
// files: no step goes on with a file it could not read or write whole. Files are read and written
// in large blocks: a module can hold most of a table of contents, and the module file is read and
// rewritten several times per module.

#include <cstdint>
#include <string>
#include <string_view>

#include "medium/line_scanner.h"

namespace installer {

class Console;

// The lines of a file exactly as LineReader reads them.
class InputLines {
 public:
  InputLines(Console& console, const std::string& path);
  ~InputLines();
  InputLines(const InputLines&) = delete;
  InputLines& operator=(const InputLines&) = delete;

  // The next line's text, valid until the next call. False at the end of
  // the file; a read error ends the run.
  bool Next(std::string_view& line);
  // The same; `whole` tells whether the text is all of the line's bytes
  // (no NUL byte cut it short).
  bool Next(std::string_view& line, bool& whole);

 private:
  Console& console_;
  std::string path_;
  int fd_;
  LineScanner scanner_;
};

// A file written from its start (`kReplace`: created when missing, its old
// content gone once closed) or at its end (`kAppend`: created when
// missing). Close() must end every use that is to keep what was written: it
// writes what is buffered, cuts the file behind it and closes it, each
// checked. The destructor alone only releases the file (a run that is
// ending anyway).
class OutputFile {
 public:
  enum class Mode { kReplace, kAppend };
  OutputFile(Console& console, const std::string& path, Mode mode);
  ~OutputFile();
  void Close();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view text);
  // Appends `length` bytes of `in` from `offset`, or from its current
  // position to its end when `offset` is negative, copied inside the
  // kernel where it can. Returns false on a read error (errno tells why)
  // or when `in` ends before `length` bytes; a write error ends the run.
  bool CopyFrom(int in, std::int64_t offset, std::int64_t length);

 private:
  void Flush();
  void WriteOut(const char* data, std::size_t size);
  [[noreturn]] void Fail();

  Console& console_;
  std::string path_;
  int fd_;
  Mode mode_;
  std::string buffer_;
  std::int64_t position_ = 0;  // where the next byte goes in the file
};

// Deletes `path`; a failure is reported and ends the run.
void RemoveOrExit(Console& console, const std::string& path);

// The two characters that stand for module `n` in columns 0-1: the first
// two of "%02d".
std::string ModuleKey(int n);

}  // namespace installer
