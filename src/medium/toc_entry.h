#pragma once
// The fields of a table-of-contents line, by their fixed columns (counted
// from 0). Every accessor is safe on a line shorter than its field: what
// lies beyond the end of the line reads as absent.

#include <string_view>

namespace installer {

namespace toc {

inline constexpr std::size_t kTitleColumn = 7;
inline constexpr std::size_t kTitleWidth = 54;
inline constexpr std::size_t kVolumeColumn = 65;
inline constexpr std::size_t kSizeColumn = 68;
inline constexpr std::size_t kPathColumn = 80;
inline constexpr std::size_t kDistributionTitleColumn = 3;

// The character at `column`, or '\0' when the line is shorter.
inline char At(std::string_view line, std::size_t column) {
  return column < line.size() ? line[column] : '\0';
}
// The text from `column` up to the end of the line (newline included, when
// the line has one); empty when the line is shorter.
inline std::string_view From(std::string_view line, std::size_t column) {
  return column < line.size() ? line.substr(column) : std::string_view();
}
// Up to `width` characters from `column`, fewer when the line ends sooner.
inline std::string_view Span(std::string_view line, std::size_t column, std::size_t width) {
  return From(line, column).substr(0, width);
}
// Removes one trailing newline, if present.
inline std::string_view WithoutNewline(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

// Module number: columns 0-1, compared as two characters.
inline std::string_view ModuleNumber(std::string_view line) { return Span(line, 0, 2); }
inline bool IsModule(std::string_view line, std::string_view key) {
  return line.size() >= 2 && line.substr(0, 2) == key;
}
// Entry kind: column 3 ('*' module header, 'F' file, 'D' directory).
inline char EntryKind(std::string_view line) { return At(line, 3); }
inline bool IsModuleHeader(std::string_view line) { return EntryKind(line) == '*'; }
// Package flag: column 5 ('O', 'R', '*'; on a module header 'A' or not).
inline char PackageFlag(std::string_view line) { return At(line, 5); }
// Title: columns 7-60, fewer characters when the line ends sooner (its
// newline then included).
inline std::string_view Title(std::string_view line) {
  return Span(line, kTitleColumn, kTitleWidth);
}
// Module title or entry text: column 7 to the end of the line.
inline std::string_view TextFrom7(std::string_view line) { return From(line, kTitleColumn); }
// Archive volume: columns 65-66.
inline std::string_view Volume(std::string_view line) { return Span(line, kVolumeColumn, 2); }
// Member text: column 80 to the end of the line, newline removed.
inline std::string_view MemberText(std::string_view line) {
  return WithoutNewline(From(line, kPathColumn));
}
// Path for verification and removal: from column 80 up to the first blank,
// tab or newline.
inline std::string_view Path(std::string_view line) {
  std::string_view rest = From(line, kPathColumn);
  return rest.substr(0, rest.find_first_of(" \t\n"));
}

}  // namespace toc

}  // namespace installer
