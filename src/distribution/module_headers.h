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

namespace installer {

class ModuleHeaders {
 public:
  explicit ModuleHeaders(std::string toc_path) : toc_path_(std::move(toc_path)) {}

  // The header line of module `key` (two characters), newline included, or
  // the last line of the table of contents when it holds no such header
  // (empty when it holds no line at all). nullopt when the table of
  // contents cannot be opened (errno tells why).
  std::optional<std::string> Find(const std::string& key);

 private:
  std::string toc_path_;
  bool read_ = false;
  std::map<std::string, std::string> headers_;
  std::string last_line_;
};

}  // namespace installer
