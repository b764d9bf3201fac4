// MarkDuplicates: continuation lines in the module file.
#include <string>

#include "distribution/line_reader.h"
#include "distribution/package_selection.h"
#include "distribution/selection_files.h"
#include "distribution/toc_entry.h"
#include "distribution/working_files.h"

namespace installer {

namespace {
constexpr std::size_t kFlagColumn = 5;
// Package flag, separator and title: columns 5 to 60.
constexpr std::size_t kCompareWidth = 56;

std::string_view FlagAndTitle(std::string_view line) {
  return toc::Span(line, kFlagColumn, kCompareWidth);
}
}  // namespace

void MarkDuplicates(Console& console, const WorkingFiles& files, int count) {
  {
    LineReader in(files.MOD());
    RequireOpen(console, in, files.MOD());
    FilePtr out = OpenOrExit(console, files.TMP(), "w");
    // The module header is never marked; it is the first reference line.
    std::string reference;
    if (in.Next(reference)) Write(out.get(), reference);
    std::string line;
    for (int i = 1; i < count && in.Next(line); ++i) {
      if (FlagAndTitle(line) == FlagAndTitle(reference)) {
        // A line too short to have a flag keeps its newline in place.
        if (line.size() > kFlagColumn && line[kFlagColumn] != '\n')
          line[kFlagColumn] = '*';
      } else {
        reference = line;
      }
      Write(out.get(), line);
    }
  }
  CopyFile(console, files.TMP(), files.MOD());
}

}  // namespace installer
