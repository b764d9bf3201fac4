// MarkDuplicates: continuation lines in the module file.
#include <string>

#include "medium/toc_entry.h"
#include "selection/package_selection.h"
#include "selection/selection_files.h"
#include "system/working_files.h"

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
  // Whether TMP, once written, holds the module file's bytes unchanged: no
  // line marked, none cut at a NUL byte, none left unread.
  bool unchanged = true;
  {
    InputLines in(console, files.MOD());
    OutputFile out(console, files.TMP(), OutputFile::Mode::kReplace);
    std::string_view line;
    bool whole;
    // The module header is never marked; it is the first reference line.
    std::string reference;
    if (in.Next(line, whole)) {
      unchanged = whole;
      reference = line;
      out.Write(line);
    }
    for (int i = 1; i < count && in.Next(line, whole); ++i) {
      unchanged = unchanged && whole;
      if (FlagAndTitle(line) == FlagAndTitle(reference)) {
        // A line too short to have a flag keeps its newline in place.
        if (line.size() > kFlagColumn && line[kFlagColumn] != '\n') {
          out.Write(line.substr(0, kFlagColumn));
          out.Write("*");
          out.Write(line.substr(kFlagColumn + 1));
          if (line[kFlagColumn] != '*') unchanged = false;
          continue;
        }
      } else {
        reference = line;
      }
      out.Write(line);
    }
    if (in.Next(line)) unchanged = false;
    out.Close();
  }
  // TMP is copied over the module file; when the copy would change
  // nothing, it is spared.
  if (!unchanged) CopyFile(console, files.TMP(), files.MOD());
}

}  // namespace installer
