#include "checking/toc_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "checking/module_lines.h"
#include "checking/physical_lines.h"
#include "medium/line_reader.h"
#include "medium/member_names.h"
#include "medium/toc_entry.h"
#include "medium/toc_format.h"

namespace installer::checking {

namespace {

// Where a finding lies: "FILE:LINE", made only when there is a finding.
struct Place {
  const std::string& file;
  std::size_t line;
  std::string str() const { return At(file, line); }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The module number of columns 0-1, or 0 when they hold no number from 01
// to 99.
int ModuleOf(std::string_view line) {
  if (line.size() < 2 || !IsDigit(line[0]) || !IsDigit(line[1])) return 0;
  return (line[0] - '0') * 10 + (line[1] - '0');
}

// The size field as the space estimate reads it: blanks skipped, digits
// up to the first other character. Empty when it holds no number or the
// number does not end before the path.
std::optional<std::uint64_t> SizeOf(std::string_view line, const Place& where, Report& report) {
  std::size_t i = toc::kSizeColumn;
  while (i < line.size() && line[i] == ' ') ++i;
  const std::size_t first = i;
  std::uint64_t size = 0;
  while (i < line.size() && IsDigit(line[i])) size = size * 10 + (line[i++] - '0');
  if (i == first || first >= toc::kPathColumn) {
    report.Problem(where.str(), "the size field (columns 68-79) holds no number");
    return std::nullopt;
  }
  if (i > toc::kPathColumn) {
    report.Problem(where.str(), "the size does not end before column 80: the installer reads " +
                                    std::string(line.substr(first, i - first)) +
                                    ", the path's first digits included");
    return std::nullopt;
  }
  return size;
}

bool HasDotDot(std::string_view path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    if (path.substr(start, slash - start) == "..") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

// The path field: one word from column 80, as every reader takes it.
// `members` are the words loading extracts.
void CheckPath(std::string_view line, char flag, const std::vector<std::string>& members,
               const Place& where, Report& report) {
  const std::string_view text = toc::MemberText(line);
  const std::size_t last = text.find_last_not_of(" \t");
  if (last == std::string_view::npos) {
    report.Problem(where.str(), "no path at column 80");
    return;
  }
  const std::string_view used = text.substr(0, last + 1);
  if (used.find_first_of(" \t") != std::string_view::npos) {
    if (used.front() == ' ' || used.front() == '\t')
      report.Problem(where.str(),
                     "the path does not start at column 80: verification and removal "
                     "read an empty path");
    else if (flag == 'R')
      report.Problem(where.str(),
                     "a required line with several paths: the installer reads a "
                     "required package as a single line; give each path its own line");
    else
      report.Problem(where.str(),
                     "the path holds a blank or tab: loading extracts each word, "
                     "verification and removal take the first alone");
  }
  for (char c : used) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      report.Problem(where.str(), "the path holds a control character");
      break;
    }
  }
  for (const std::string& member : members) {
    if (member.front() == '/')
      report.Problem(where.str(), "the path " + Quoted(member) + " is absolute");
    else if (HasDotDot(member))
      report.Problem(where.str(), "the path " + Quoted(member) + " has a '..' component");
  }
}

// An entry line's own fields.
void CheckEntryLine(std::string_view line, const Place& where, Report& report,
                    CheckedEntry& entry) {
  const char kind = toc::EntryKind(line);
  if (kind != 'F' && kind != 'D')
    report.Problem(where.str(), "entry kind " + Quoted(std::string(1, kind)) +
                                    " is neither F nor D: verification takes it as a file, "
                                    "removal as a directory");
  const char flag = toc::PackageFlag(line);
  if (flag != 'O' && flag != 'R' && flag != '*')
    report.Problem(where.str(), "package flag " + Quoted(std::string(1, flag)) +
                                    " is none of O, R and *: the line is never taken when packages "
                                    "are chosen by number");
  const std::string_view text = toc::WithoutNewline(line);
  if (text.size() <= toc::kPathColumn) {
    report.Problem(where.str(), text.size() < toc::kVolumeColumn + 2
                                    ? "the line ends before its archive volume (columns 65-66)"
                                    : "the line ends before its path at column 80");
    return;
  }
  entry.kind = kind;
  entry.volume = std::string(toc::Volume(line));
  entry.size = SizeOf(line, where, report);
  entry.members = MemberNames(line);
  CheckPath(line, flag, entry.members, where, report);
  for (std::string& member : entry.members) member = WithoutTrailingSlashes(std::move(member));
}

// The table of contents' lines as the installer reads them, one at a
// time: a physical line, or a piece of one longer than the installer's
// line buffer.
class TocPass {
 public:
  TocPass(const std::string& name, std::size_t expected_entries) : name_(name) {
    entries_.reserve(expected_entries);
  }

  // A physical line, newline included when it has one.
  void AddPhysicalLine(std::string_view line) {
    ++number_;
    if (line.back() != '\n')
      line_findings_.Problem(At(name_, number_), "the last line does not end with a newline");
    if (line.find('\0') != std::string_view::npos)
      line_findings_.Problem(At(name_, number_),
                             "holds a NUL byte: the installer cuts the line there");
    if (line.size() > kLineMax)
      line_findings_.Problem(At(name_, number_),
                             "longer than " + std::to_string(kLineMax) +
                                 " characters with its newline: the installer reads it as " +
                                 std::to_string((line.size() + kLineMax - 1) / kLineMax) +
                                 " lines");
    for (std::size_t at = 0; at < line.size(); at += kLineMax) AddLine(line.substr(at, kLineMax));
  }

  // Hands every finding to `report`: the physical lines', the entries', then
  // each module's.
  std::vector<CheckedEntry> Finish(Report& report) {
    report.Take(line_findings_);
    report.Take(entry_findings_);
    // Modules are asked about from 01 until the first number with no line.
    int asked = 0;
    while (modules_.count(asked + 1) != 0) ++asked;
    for (auto& [module, lines] : modules_) {
      if (module <= asked) {
        report.Take(lines.findings());
        continue;
      }
      report.Problem(At(name_, lines.first_line()),
                     "module " + lines.first_number() +
                         " is never asked about: the table of contents has no module " +
                         (asked + 1 < 10 ? "0" : "") + std::to_string(asked + 1));
    }
    return std::move(entries_);
  }

 private:
  void AddLine(std::string_view line) {
    // The first line is the title line, never an entry.
    if (lines_++ == 0) return;
    const Place where{name_, number_};
    const int module = ModuleOf(line);
    if (module == 0) {
      entry_findings_.Problem(where.str(),
                              toc::WithoutNewline(line).empty()
                                  ? "an empty line: it belongs to no module"
                                  : "columns 0-1 hold no module number from 01 to 99: the line "
                                    "belongs to no module the installer asks about");
      return;
    }
    const std::size_t package =
        modules_.try_emplace(module, module, name_).first->second.Add(line, number_);
    const std::size_t module_line = toc::IsModuleHeader(line) ? 0 : ++module_lines_[module];
    if (line.size() > 2 && IsDigit(line[2])) {
      entry_findings_.Problem(where.str(),
                              "a module number of three digits: at most 99 modules; the "
                              "installer reads it as module " +
                                  std::string(line.substr(0, 2)));
      return;
    }
    if (toc::IsModuleHeader(line)) return;
    CheckedEntry entry;
    entry.line = number_;
    entry.module = module;
    entry.package = package;
    entry.module_line = module_line;
    entry.required = toc::PackageFlag(line) == 'R';
    CheckEntryLine(line, where, entry_findings_, entry);
    if (!entry.members.empty()) entries_.push_back(std::move(entry));
  }

  const std::string& name_;
  std::size_t number_ = 0;  // of the physical line
  std::size_t lines_ = 0;   // lines as the installer reads them
  Report line_findings_;
  Report entry_findings_;
  std::map<int, ModuleLines> modules_;
  std::map<int, std::size_t> module_lines_;  // lines but headers, so far
  std::vector<CheckedEntry> entries_;
};

}  // namespace

std::string WithoutTrailingSlashes(std::string name) {
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

std::optional<std::vector<CheckedEntry>> CheckTableOfContents(const std::string& path,
                                                              const std::string& name,
                                                              Report& report) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto entries = CheckTableOfContents(fd, name, report);
  const int error = errno;
  ::close(fd);
  errno = error;
  return entries;
}

std::optional<std::vector<CheckedEntry>> CheckTableOfContents(int fd, const std::string& name,
                                                              Report& report) {
  // Room for an entry per 80 characters: reserved, not touched.
  struct stat status {};
  const std::size_t expected = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                                   ? static_cast<std::size_t>(status.st_size) / toc::kPathColumn + 1
                                   : 0;
  TocPass pass(name, expected);
  PhysicalLines lines(fd);
  std::string_view line;
  while (lines.Next(line)) pass.AddPhysicalLine(line);
  if (const int error = lines.error(); error != 0) {
    // Nothing is reported of a file that could not be read to its end.
    errno = error;
    return std::nullopt;
  }
  return pass.Finish(report);
}

}  // namespace installer::checking
