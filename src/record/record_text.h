#pragma once
// The record as text: one line per item, fields separated by tabs, every
// name and title escaped as EscapeField does, so that grep, cut and awk
// read it:
//
//   plx-installer-record<TAB>1
//   product<TAB>TITLE<TAB>MEDIUM-SHA256
//   package<TAB>MODULE TITLE<TAB>PACKAGE TITLE
//   KIND<TAB>SIZE<TAB>SHA256<TAB>MODE<TAB>UID<TAB>GID<TAB>MTIME<TAB>LINK TARGET<TAB>PATH
//   ...
//   end<TAB>LINES<TAB>SHA256
//
// A product line applies to the packages after it, a package line to the
// paths after it. KIND is file, directory, link or fifo; SIZE is decimal;
// SHA256 is empty but for a file; MODE is four octal digits; MTIME is
// seconds since the epoch, '.', nine digits of nanoseconds; LINK TARGET is
// empty but for a link. The end line counts the lines before it and gives
// the SHA-256 of every byte before it (`head -n -1 record | sha256sum`).

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "record/record.h"

namespace installer {

// The first field of the first line, and the version written.
inline constexpr char kRecordMagic[] = "plx-installer-record";
inline constexpr unsigned kRecordVersion = 1;

// `record` as text.
std::string RecordText(const Record& record);

// Why a text is not a record this installer can use.
struct RecordProblem {
  enum class Kind {
    kDamaged,         // not a record, cut short, altered or malformed
    kUnknownVersion,  // a record of another version
  };
  Kind kind = Kind::kDamaged;
  std::size_t line = 0;  // the line at fault; 0 when the whole text is
  std::string why;       // in words, without the line

  // "line 7: SIZE is not a decimal number", or `why` alone.
  std::string Text() const;
};

// The record `text` holds, or why it holds none. A first line of the magic
// word and a version other than kRecordVersion is an unknown version,
// whatever follows; otherwise a missing or wrong end line, or any line
// that breaks the format above, is damage.
std::variant<Record, RecordProblem> ParseRecord(std::string_view text);

}  // namespace installer
