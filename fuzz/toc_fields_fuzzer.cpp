// The field accessors of a table-of-contents line, and the member names
// loading takes from it, on arbitrary lines: each field is the stretch of
// the line at its fixed columns, never beyond the line's end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "medium/member_names.h"
#include "medium/toc_entry.h"

namespace {

namespace toc = installer::toc;

// `field` is the stretch of `line` that starts at `column` and holds
// `width` characters, fewer when the line ends sooner.
bool IsStretch(std::string_view field, std::string_view line, std::size_t column,
               std::size_t width) {
  const std::size_t length = column < line.size() ? std::min(width, line.size() - column) : 0;
  return field.size() == length && (length == 0 || field.data() == line.data() + column);
}

void CheckLine(std::string_view line) {
  using fuzzing::Require;
  const std::size_t all = std::string_view::npos;
  Require(IsStretch(toc::ModuleNumber(line), line, 0, 2), "the module number is columns 0-1");
  Require(toc::EntryKind(line) == (line.size() > 3 ? line[3] : '\0'), "the entry kind is column 3");
  Require(toc::PackageFlag(line) == (line.size() > 5 ? line[5] : '\0'),
          "the package flag is column 5");
  Require(toc::IsModuleHeader(line) == (line.size() > 3 && line[3] == '*'),
          "a module header has '*' in column 3");
  Require(IsStretch(toc::Title(line), line, toc::kTitleColumn, toc::kTitleWidth),
          "the title is columns 7-60");
  Require(IsStretch(toc::TextFrom7(line), line, toc::kTitleColumn, all),
          "the module title runs from column 7");
  Require(IsStretch(toc::Volume(line), line, toc::kVolumeColumn, 2),
          "the archive volume is columns 65-66");

  const std::string_view member_text = toc::MemberText(line);
  Require(IsStretch(member_text, line, toc::kPathColumn,
                    line.ends_with('\n') ? line.size() - 1 - toc::kPathColumn : all),
          "the member text is the line from column 80 without its newline");
  const std::string_view path = toc::Path(line);
  const std::string_view from_80 = toc::From(line, toc::kPathColumn);
  Require(from_80.starts_with(path) && path.find_first_of(" \t\n") == std::string_view::npos &&
              (path.size() == from_80.size() ||
               std::string_view(" \t\n").find(from_80[path.size()]) != std::string_view::npos),
          "the path runs from column 80 to a blank, tab or newline");

  // Member names: the words of the member text, in order.
  std::string joined;
  for (const std::string& name : installer::MemberNames(line)) {
    Require(!name.empty() && name.find_first_of(" \t") == std::string::npos,
            "a member name is a non-empty word");
    if (!joined.empty()) joined += ' ';
    joined += name;
  }
  std::string words;
  bool in_word = false;
  for (const char c : member_text) {
    if (c == ' ' || c == '\t') {
      in_word = false;
      continue;
    }
    if (!in_word && !words.empty()) words += ' ';
    words += c;
    in_word = true;
  }
  Require(joined == words, "the member names are the words of the member text");

  const std::string_view key = toc::ModuleNumber(line);
  Require(toc::IsModule(line, key) == (line.size() >= 2), "a line is of its own module");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Whole lines with their newline, as the line reader gives them; the
  // last may lack it.
  for (const std::string& line : fuzzing::SplitLines(fuzzing::AsText(data, size))) CheckLine(line);
  return 0;
}
