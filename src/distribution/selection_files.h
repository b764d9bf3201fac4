#pragma once
// File plumbing shared by the package selection functions. Every open that
// fails is reported under the file's name and ends the run through
// exite(1), which deletes the working files.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace installer {

class Console;
class LineReader;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` in the stdio `mode`; never returns a null file.
FilePtr OpenOrExit(Console& console, const std::string& path, const char* mode);
// Ends the run unless `reader` (just constructed on `path`) is open.
void RequireOpen(Console& console, const LineReader& reader, const std::string& path);
// Deletes `path`; a failure is reported and ends the run.
void RemoveOrExit(Console& console, const std::string& path);
// Writes `text` as it stands.
void Write(std::FILE* file, std::string_view text);

// The two characters that stand for module `n` in columns 0-1: the first
// two of "%02d".
std::string ModuleKey(int n);

}  // namespace installer
