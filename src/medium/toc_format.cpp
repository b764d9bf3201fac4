/*
 * Builds title, header and entry lines by filling a string with blanks up to the column where the
 * last field starts, overwriting the fixed fields in place and appending that last field, so
 * columns left unfilled stay blank and the appended text starts exactly on its column.
 */
#include "medium/toc_format.h"

#include <cstdio>

namespace installer {

namespace toc {

namespace {
// Puts `text` into `line` from `column` on; the line is long enough.
void Place(std::string& line, std::size_t column, std::string_view text) {
  line.replace(column, text.size(), text);
}

std::string ModuleNumberText(int module) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", module);
  return digits;
}
}  // namespace

std::string FormatTitleLine(std::string_view title) {
  std::string line(kDistributionTitleColumn, ' ');
  line += title;
  line += '\n';
  return line;
}

std::string FormatModuleHeader(int module, bool default_all, std::string_view title) {
  std::string line(kTitleColumn, ' ');
  Place(line, 0, ModuleNumberText(module));
  line[3] = '*';
  line[5] = default_all ? 'A' : ' ';
  line += title;
  line += '\n';
  return line;
}

std::string FormatEntryLine(int module, char kind, char flag, std::string_view title,
                            std::string_view volume, std::uint64_t size, std::string_view path) {
  std::string line(kPathColumn, ' ');
  Place(line, 0, ModuleNumberText(module));
  line[3] = kind;
  line[5] = flag;
  Place(line, kTitleColumn, title.substr(0, kTitleWidth));
  Place(line, kVolumeColumn, volume.substr(0, 2));
  // Eleven digits leave one blank before the path; a thirteenth would run past the 80 blanks,
  // lengthen the line and shift the path.
  Place(line, kSizeColumn, std::to_string(size));
  line += path;
  line += '\n';
  return line;
}

}  // namespace toc

}  // namespace installer
