#pragma once
// Finding a module's header in the table of contents: the first line,
// counted from the title line, whose module number is the module's and
// whose entry kind is '*'. When there is none, the search ends at the end
// of the file with its last line held. The table of contents is read once;
// later look-ups are answered from what that pass kept (one line per
// module number), so a report over many modules stays linear.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

// What a listing shows as a module's title.
struct ModuleHeading {
  // The header's text from column 7, newline removed; when the table of
  // contents holds no header for the module, the module number itself (the
  // last line of the file would mean nothing to the user).
  std::string title;
  // False when the module number stands in for a missing header.
  bool found = false;
  // What a listing prints as the title's line: the header's text from
  // column 7 as read, its own newline included. A header read as a whole
  // 511 characters has none, so what follows continues its line.
  std::string line;
};

// Whether the selection summary, and verification's report under its
// module heading, list the optional package whose first entry line is
// `entry`: not when the entry's text from column 7 to the end of its line
// (title, volume, size and path) contains the module's title anywhere. A
// module shown by its number alone hides nothing.
bool ListedUnderHeading(const ModuleHeading& heading, std::string_view entry);

class ModuleHeaders {
 public:
  explicit ModuleHeaders(std::string toc_path) : toc_path_(std::move(toc_path)) {}
  // The headers of a table of contents already read: its lines as every
  // reader takes them, newlines kept.
  static ModuleHeaders OfLines(const std::vector<std::string>& lines);

  // The header line of module `key` (two characters), newline included, or
  // the last line of the table of contents when it holds no such header
  // (empty when it holds no line at all). nullopt when the table of
  // contents cannot be opened or read (errno tells why).
  std::optional<std::string> Find(const std::string& key);

  // The heading of module `key` (two characters). nullopt when the table of
  // contents cannot be opened or read (errno tells why).
  std::optional<ModuleHeading> Heading(const std::string& key);

 private:
  // Keeps `line` if it is the first header of its module.
  void Keep(const std::string& line);

  std::string toc_path_;
  bool read_ = false;
  std::map<std::string, std::string> headers_;
  std::string last_line_;
};

}  // namespace installer
