#pragma once
// Lines of a table of contents in their fixed columns, for fixtures.

#include <string>

namespace testing_support {

// The title line: three blanks and the distribution title.
std::string TocTitle(const std::string& title);
// A module header: "NN * F title".
std::string TocHeader(int module, char flag, const std::string& title);
// An entry line: module, kind, package flag, title padded to 54 columns,
// four blanks, volume, size padded to 12 columns, path from column 80.
std::string TocEntry(int module, char kind, char flag, const std::string& title,
                     const std::string& volume, long size, const std::string& path);

}  // namespace testing_support
