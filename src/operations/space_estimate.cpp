#include "operations/space_estimate.h"

#include <limits>
#include <string_view>

#include "console/console.h"
#include "console/file_failure.h"
#include "medium/line_reader.h"
#include "medium/toc_entry.h"
#include "system/system_query.h"

namespace installer {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The size field read the way "%ld" reads it: white space skipped, an
// optional sign, then decimal digits up to the first other character. A
// field with no number counts 0 bytes; a number too long for 64 bits
// saturates rather than wraps.
std::int64_t SizeField(std::string_view line) {
  std::string_view text = toc::From(line, toc::kSizeColumn);
  std::size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const int digit = text[at] - '0';
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

std::int64_t CalculateSize(Console& console, const std::string& selection_file) {
  LineReader reader(selection_file, ExitOnFailure(console));
  std::int64_t total = 0;
  std::string line;
  while (reader.Next(line)) {
    const std::int64_t kilobytes = SizeField(line) / 1024 + 1;
    // Saturating, so that absurd size fields cannot wrap the total.
    if (__builtin_add_overflow(total, kilobytes, &total))
      total = kilobytes < 0 ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
  }
  return total;
}

std::uint64_t KBAvailable(Console& console, SystemQuery& system, const std::string& directory) {
  const std::optional<FreeSpaceFigures> figures = system.StatVfs(directory);
  if (!figures) {
    ExitOnFileError(console, directory);
  }
  const std::uint64_t unit = figures->f_frsize != 0 ? figures->f_frsize : figures->f_bsize;
  // The super-user may also use the blocks the file system reserves.
  const std::uint64_t blocks = system.IsSuperUser() ? figures->f_bfree : figures->f_bavail;
  // Whole multiples of 1024 blocks only, as the figure has always been shown.
  return (blocks >> 10) * unit;
}

}  // namespace installer
