/*
 * Scans a table of contents once and records, under the two bytes that start a line, the byte
 * ranges where that module's lines lie. Build fills a map from the packed number to its runs, and
 * RunsOf answers from that map without reading the file. CopyModuleLines needs no index: it scans
 * the file itself and writes matching lines directly.
 */
#include "selection/module_index.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "medium/line_scanner.h"
#include "selection/selection_files.h"

namespace installer {

std::uint16_t ModuleIndex::Code(std::string_view key) {
  // The casts keep a byte above 0x7F from sign-extending into the other half; "01" packs to
  // 0x3031.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(key[0]) << 8 |
                                    static_cast<unsigned char>(key[1]));
}

std::optional<ModuleIndex> ModuleIndex::Build(int fd, std::size_t max_runs) {
  ModuleIndex index;
  if (::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
  LineScanner scanner(fd);
  std::string_view raw;
  std::int64_t offset = 0;
  bool title = true;
  Run* current = nullptr;
  std::uint16_t current_code = 0;
  while (scanner.Next(raw, offset)) {
    if (title) {
      title = false;
      continue;
    }
    const std::string_view text = LineScanner::Text(raw);
    if (text.size() < 2) continue;
    const std::uint16_t code = Code(text);
    // Counts the text, not the raw line: 40 bytes of text at offset 100 end at 140, and a
    // same-module line starting there extends the run.
    const std::int64_t end = offset + static_cast<std::int64_t>(text.size());
    // A line continues the run only when its bytes follow the run's last
    // copied byte: any line in between, or a NUL-cut line, starts a new run.
    if (current != nullptr && current_code == code && current->end == offset) {
      current->end = end;
      ++current->lines;
      continue;
    }
    if (++index.run_count_ > max_runs) return std::nullopt;
    std::vector<Run>& runs = index.runs_[code];
    runs.push_back(Run{offset, end, 1});
    // Stays valid until this vector grows again, and that push replaces it; new map keys do not
    // move existing vectors.
    current = &runs.back();
    current_code = code;
  }
  if (scanner.failed()) return std::nullopt;
  return index;
}

const std::vector<ModuleIndex::Run>& ModuleIndex::RunsOf(std::string_view key) const {
  static const std::vector<Run> kNone;
  if (key.size() < 2) return kNone;
  const auto found = runs_.find(Code(key));
  return found == runs_.end() ? kNone : found->second;
}

std::int64_t CopyModuleLines(int fd, std::string_view key, OutputFile& out) {
  LineScanner scanner(fd);
  std::string_view raw;
  std::int64_t offset = 0;
  std::int64_t lines = 0;
  bool title = true;
  while (scanner.Next(raw, offset)) {
    if (title) {
      title = false;
      continue;
    }
    const std::string_view text = LineScanner::Text(raw);
    if (text.size() < 2 || key.size() < 2 || text.substr(0, 2) != key.substr(0, 2)) continue;
    out.Write(text);
    ++lines;
  }
  return scanner.failed() ? -1 : lines;
}

}  // namespace installer
