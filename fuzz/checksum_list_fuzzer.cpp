// The checksum list reader on any text: every line is read as a checksum,
// ignored or malformed, numbered from 1 in order; every checksum read is
// 64 lower-case digits with a non-empty name. Writing the lines read back
// in sha256sum's form (escapes included) gives a list that reads as the
// same names and checksums, nothing malformed; and looking a name up finds
// the first line naming it, in conflict exactly when another line names it
// with another checksum.
//
// Input: the list's text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "medium/checksum_list.h"

namespace {

using fuzzing::Require;
using installer::ChecksumLine;
using installer::ChecksumList;
using installer::LoadedChecksumList;

// The lines of `text` as the reader counts them: split at each newline, the
// last one counted when it is not empty.
std::size_t LineCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t start = 0; start < text.size(); ++count) {
    const std::size_t end = text.find('\n', start);
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  return count;
}

bool IsChecksum(const std::string& digits) {
  if (digits.size() != installer::kChecksumDigits) return false;
  for (const char c : digits)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void CheckNumbering(const LoadedChecksumList& loaded, std::size_t lines) {
  const std::vector<ChecksumList::Named>& named = loaded.list.lines();
  Require(named.size() + loaded.malformed_lines.size() <= lines,
          "no more checksums and malformed lines than lines");
  std::vector<bool> taken(lines + 1, false);
  std::size_t previous = 0;
  for (const ChecksumList::Named& line : named) {
    Require(line.line > previous && line.line <= lines, "checksum lines are numbered in order");
    previous = line.line;
    taken[line.line] = true;
  }
  previous = 0;
  for (const std::size_t number : loaded.malformed_lines) {
    Require(number > previous && number <= lines, "malformed lines are numbered in order");
    Require(!taken[number], "a line is a checksum or malformed, never both");
    previous = number;
  }
}

void CheckEntries(const LoadedChecksumList& loaded) {
  for (const ChecksumList::Named& line : loaded.list.lines()) {
    Require(IsChecksum(line.checksum), "a checksum is 64 lower-case hexadecimal digits");
    Require(!line.name.empty(), "a checksum line names a file");
    Require(line.presented == installer::PresentedName(line.name),
            "the presented name is kept beside the name");
  }
}

// Written back in sha256sum's form, the lines read again as they were.
void CheckRoundTrip(const LoadedChecksumList& loaded) {
  std::string written;
  for (const ChecksumList::Named& line : loaded.list.lines()) {
    const std::string one = installer::FormatChecksumLine(line.checksum, line.name);
    Require(one.ends_with('\n') && one.find('\n') == one.size() - 1,
            "a written checksum line is one line");
    const ChecksumLine again = installer::ParseChecksumLine(std::string_view(one).substr(0, one.size() - 1));
    Require(again.kind == ChecksumLine::Kind::kChecksum && again.name == line.name &&
                again.checksum == line.checksum,
            "a written checksum line reads as the name and checksum written");
    written += one;
  }
  const LoadedChecksumList reread = installer::ParseChecksumList(written);
  Require(reread.malformed_lines.empty(), "a written list has no malformed line");
  const std::vector<ChecksumList::Named>& before = loaded.list.lines();
  const std::vector<ChecksumList::Named>& after = reread.list.lines();
  Require(after.size() == before.size(), "a written list keeps every checksum line");
  for (std::size_t i = 0; i < after.size(); ++i) {
    Require(after[i].name == before[i].name && after[i].checksum == before[i].checksum,
            "a written list reads as the same names and checksums, in order");
    Require(after[i].line == i + 1, "a written list has a line for each checksum");
  }
}

// Looking up a name that a line gives exactly: the first such line, in
// conflict exactly when a line of that name gives another checksum.
void CheckLookups(const ChecksumList& list) {
  for (const ChecksumList::Named& line : list.lines()) {
    const ChecksumList::Named* first = nullptr;
    bool conflicting = false;
    for (const ChecksumList::Named& other : list.lines()) {
      if (other.name != line.name) continue;
      if (first == nullptr) first = &other;
      conflicting = conflicting || other.checksum != first->checksum;
    }
    const ChecksumList::Lookup found = list.Find(line.name);
    Require(found.result == (conflicting ? ChecksumList::Lookup::Result::kConflicting
                                         : ChecksumList::Lookup::Result::kNamed),
            "a name a line gives is found, in conflict when its lines disagree");
    Require(found.line == first->line && found.checksum == first->checksum,
            "a lookup gives the first line naming the file");
    if (line.name.find('/') == std::string::npos) {
      const ChecksumList::Lookup file =
          list.FindFile(line.name, [](const std::string&) { return false; });
      Require(file.result != ChecksumList::Lookup::Result::kNotNamed,
              "a file of the medium directory is found by its own name");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzzing::AsText(data, size);
  const LoadedChecksumList loaded = installer::ParseChecksumList(text);
  Require(loaded.status == LoadedChecksumList::Status::kRead, "a list from text is read");
  CheckNumbering(loaded, LineCount(text));
  CheckEntries(loaded);
  CheckRoundTrip(loaded);
  // Lookups compare every pair of lines; a few hundred are plenty.
  if (loaded.list.lines().size() <= 256) CheckLookups(loaded.list);
  return 0;
}
