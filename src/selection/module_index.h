#pragma once
// Where each module's lines lie in a table of contents, so selecting the
// modules one after another costs one pass over the file in all, not one
// per module. A module's lines are kept as runs: adjacent lines of the same
// module whose text is their whole bytes (no NUL byte in them) form one
// byte range. A well-formed table of contents has one run per module.
// Lines are the ones LineReader reads (511 bytes at most), the title line
// excepted, and the module number is the first two characters of a line's
// text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace installer {

class OutputFile;

class ModuleIndex {
 public:
  struct Run {
    std::int64_t begin;  // byte offset of the first line
    std::int64_t end;    // one past the last byte to copy
    std::int64_t lines;
  };

  // Scans `fd` from offset 0. nullopt on a read error (errno tells why) or
  // when the file breaks into more than `max_runs` runs, so memory stays
  // bounded on a pathological file.
  static std::optional<ModuleIndex> Build(int fd, std::size_t max_runs);

  // The runs of module `key` (two characters), in file order.
  const std::vector<Run>& RunsOf(std::string_view key) const;

  std::size_t run_count() const { return run_count_; }

 private:
  static std::uint16_t Code(std::string_view key);

  std::unordered_map<std::uint16_t, std::vector<Run>> runs_;
  std::size_t run_count_ = 0;
};

// Writes every line of module `key` that a scan of `fd` from its current
// position meets, the first line (the title line) skipped. Returns their number, or -1 on a read
// error. Used where no index can be kept.
std::int64_t CopyModuleLines(int fd, std::string_view key, OutputFile& out);

}  // namespace installer
