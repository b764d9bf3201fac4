#pragma once
// Writing table-of-contents lines in the columns that toc_entry.h reads.
// The formatters do not check their arguments: a caller that may hold text
// too long for its field checks it first against the limits below.

#include <cstdint>
#include <string>
#include <string_view>

#include "medium/toc_entry.h"

namespace installer {

namespace toc {

// A line holds at most this many characters, its newline included: every
// reader takes lines into a 512-byte buffer.
inline constexpr std::size_t kMaxLineLength = 511;
// The longest distribution title, module title and path that keep a line
// within kMaxLineLength.
inline constexpr std::size_t kMaxDistributionTitle = kMaxLineLength - 1 - kDistributionTitleColumn;
inline constexpr std::size_t kMaxModuleTitle = kMaxLineLength - 1 - kTitleColumn;
inline constexpr std::size_t kMaxPathLength = kMaxLineLength - 1 - kPathColumn;
// The size field ends before the path; at least one blank must follow the
// number so that a reader stops before the path's first character.
inline constexpr std::size_t kSizeWidth = kPathColumn - kSizeColumn;
inline constexpr std::uint64_t kMaxSize = 99'999'999'999;  // kSizeWidth - 1 digits
// Module numbers are two digits.
inline constexpr int kMaxModules = 99;

// The title line: three blanks, the distribution title, a newline.
std::string FormatTitleLine(std::string_view title);

// A module header: "NN * A title" when the package question's default is
// "all", "NN *   title" when it is "none". `module` lies in 1..kMaxModules.
std::string FormatModuleHeader(int module, bool default_all, std::string_view title);

// An entry line: module number, kind ('F' or 'D'), package flag ('O', 'R'
// or '*'), the title padded to kTitleWidth, the two-character volume at
// column 65, the size from column 68 and the path from column 80.
// Preconditions: title at most kTitleWidth, volume exactly two characters,
// size at most kMaxSize, path at most kMaxPathLength.
std::string FormatEntryLine(int module, char kind, char flag, std::string_view title,
                            std::string_view volume, std::uint64_t size, std::string_view path);

}  // namespace toc

}  // namespace installer
