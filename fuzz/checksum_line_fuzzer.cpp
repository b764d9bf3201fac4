// A checksum list line is read as sha256sum -c reads it: each line of the
// input is handed, alone, to the reader and to a real sha256sum -c in an
// empty directory, and both must take it for a checksum line naming the
// same file, for a line to ignore, or for a malformed line. Names that
// sha256sum reports escaped (a backslash, newline or carriage return) are
// compared by kind alone. One difference is known: a tagged line with an
// empty name, "SHA256 () = ...", which sha256sum takes for a file it cannot
// open, is malformed here.
//
// sha256sum -c alone decides whether a line with a single blank after the
// checksum is read, by the first line of its list; a line alone is read.
//
// Input: lines; the first 8 without a NUL byte or a name below /dev, /proc
// or /sys are compared.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "medium/checksum_list.h"

namespace {

using fuzzing::Require;
using installer::ChecksumLine;

constexpr std::size_t kMostLines = 8;

// What sha256sum -c said of one line: its report, exit status and
// warnings.
struct Said {
  std::string report, status, warnings;
};

// Runs sha256sum -c on each of `lines`, each a list of its own; nullopt
// when it cannot be asked. A name that is no file of the empty directory
// fails at once; lines that might name an endless file (/dev/zero) are
// never asked about, and sha256sum gets a second of processor time.
std::optional<std::vector<Said>> Sha256sum(const std::vector<std::string_view>& lines) {
  const std::string& scratch = fuzzing::ScratchDirectory();
  static const bool made =
      fuzzing::RunShell("mkdir -p '" + scratch + "/empty' '" + scratch + "/lines'").has_value();
  if (!made) return std::nullopt;
  for (std::size_t i = 0; i < lines.size(); ++i)
    fuzzing::WriteFile(scratch + "/lines/" + std::to_string(i) + ".sum",
                       std::string(lines[i]) + "\n");
  const std::optional<std::string> ran = fuzzing::RunShell(
      "command -v sha256sum >/dev/null || exit 3; cd '" + scratch + "/empty' || exit 3; " +
      "ulimit -t 1; i=0; " +
      "while [ $i -lt " + std::to_string(lines.size()) + " ]; do " +
      "sha256sum -c --warn ../lines/$i.sum >../lines/$i.out 2>../lines/$i.err "
      "</dev/null; echo $? >../lines/$i.status; i=$((i+1)); done");
  if (!ran) return std::nullopt;
  std::vector<Said> said;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string base = scratch + "/lines/" + std::to_string(i);
    said.push_back({fuzzing::ReadFile(base + ".out"), fuzzing::ReadFile(base + ".status"),
                    fuzzing::ReadFile(base + ".err")});
  }
  return said;
}

// The line as sha256sum -c read it; nullopt when it did not finish.
std::optional<ChecksumLine> AsRead(const Said& said, std::size_t index) {
  if (said.status != "0\n" && said.status != "1\n") return std::nullopt;
  ChecksumLine read;
  if (said.warnings.find(std::to_string(index) + ".sum: 1: improperly formatted") !=
      std::string::npos) {
    read.kind = ChecksumLine::Kind::kMalformed;
  } else if (said.report.empty()) {
    read.kind = ChecksumLine::Kind::kIgnored;
  } else {
    read.kind = ChecksumLine::Kind::kChecksum;
    for (std::string_view verdict : {": FAILED open or read\n", ": FAILED\n", ": OK\n"})
      if (said.report.ends_with(verdict))
        read.name = said.report.substr(0, said.report.size() - verdict.size());
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> lines;
  std::string_view text = fuzzing::AsText(data, size);
  while (!text.empty() && lines.size() < kMostLines) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.find('\0') != std::string_view::npos) continue;
    if (line.find("/dev") != std::string_view::npos || line.find("/proc") != std::string_view::npos ||
        line.find("/sys") != std::string_view::npos)
      continue;
    lines.push_back(line);
  }
  if (lines.empty()) return 0;
  const std::optional<std::vector<Said>> said = Sha256sum(lines);
  if (!said) return 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ChecksumLine ours = installer::ParseChecksumLine(lines[i]);
    const std::optional<ChecksumLine> theirs = AsRead((*said)[i], i);
    if (!theirs) continue;
    if (ours.kind == ChecksumLine::Kind::kMalformed &&
        theirs->kind == ChecksumLine::Kind::kChecksum && theirs->name.empty())
      continue;
    Require(ours.kind == theirs->kind, "a line is read as sha256sum -c reads it");
    if (ours.kind == ChecksumLine::Kind::kChecksum &&
        ours.name.find_first_of("\\\n\r") == std::string::npos)
      Require(ours.name == theirs->name, "a checksum line names the file sha256sum -c checks");
  }
  return 0;
}
