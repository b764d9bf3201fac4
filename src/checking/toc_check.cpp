#include "checking/toc_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "medium/line_reader.h"
#include "medium/member_names.h"
#include "medium/toc_entry.h"
#include "medium/toc_format.h"

namespace installer::checking {

namespace {

// One line as the installer reads it: a physical line, or a piece of one
// longer than the installer's line buffer.
struct Piece {
  std::string_view text;  // newline included when it has one
  std::size_t line;       // physical line number
};

// Where a finding lies: "FILE:LINE", made only when there is a finding.
struct Place {
  const std::string& file;
  std::size_t line;
  std::string str() const { return At(file, line); }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

bool ReadAll(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Sized once from the file's length (the text of a large medium is
  // megabytes), and grown only if the file grows while it is read.
  struct stat status {};
  std::size_t capacity = 65536;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
    capacity = static_cast<std::size_t>(status.st_size) + 1;
  text.resize(capacity);
  std::size_t used = 0;
  for (;;) {
    if (used == text.size()) text.resize(text.size() * 2);
    const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  text.resize(used);
  ::close(fd);
  return true;
}

// The lines the installer reads, each physical line cut into pieces of
// kLineMax characters.
std::vector<Piece> Pieces(const std::string& text, const std::string& name, Report& report) {
  std::vector<Piece> pieces;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    const bool newline = end != std::string::npos;
    end = newline ? end + 1 : text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    ++number;
    if (!newline) report.Problem(At(name, number), "the last line does not end with a newline");
    if (line.find('\0') != std::string_view::npos)
      report.Problem(At(name, number), "holds a NUL byte: the installer cuts the line there");
    if (line.size() > kLineMax)
      report.Problem(At(name, number),
                     "longer than " + std::to_string(kLineMax) +
                         " characters with its newline: the installer reads it as " +
                         std::to_string((line.size() + kLineMax - 1) / kLineMax) + " lines");
    for (std::size_t at = 0; at < line.size(); at += kLineMax)
      pieces.push_back(Piece{line.substr(at, kLineMax), number});
    start = end;
  }
  return pieces;
}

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

// Package flag, separator and title: what MarkDuplicates compares.
std::string_view FlagAndTitle(std::string_view line) { return toc::Span(line, 5, 56); }

// One module's lines in file order, as the selection gathers them into the
// module file: its header first, continuation lines only below an optional
// package line.
void CheckModule(int module, const std::vector<const Piece*>& lines, const std::string& name,
                 Report& report) {
  const std::string number = (module < 10 ? "0" : "") + std::to_string(module);
  if (!toc::IsModuleHeader(lines.front()->text))
    report.Problem(At(name, lines.front()->line),
                   "the first line of module " + number +
                       " is not its module header: the installer takes it as one");
  enum class Above { kNothing, kOptional, kRequired, kOther } above = Above::kNothing;
  std::string_view reference = lines.front()->text;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i]->text;
    const Place place{name, lines[i]->line};
    if (toc::IsModuleHeader(line)) {
      report.Problem(place.str(), "a second module header for module " + number +
                                      ": the installer shows the first one's title only");
      continue;
    }
    char flag = toc::PackageFlag(line);
    // The selection marks a line with the flag and title of the line
    // above as that line's continuation.
    if (FlagAndTitle(line) == FlagAndTitle(reference) && line.size() > 5 && line[5] != '\n') {
      if (flag == 'R')
        report.Problem(place.str(),
                       "a required line with the title of the required line above: "
                       "the installer reads it as a continuation line, which removal "
                       "deletes; give it a title of its own");
      flag = '*';
    } else {
      reference = line;
    }
    switch (flag) {
      case 'O':
        above = Above::kOptional;
        break;
      case 'R':
        above = Above::kRequired;
        break;
      case '*':
        if (toc::PackageFlag(line) != '*') break;
        if (above == Above::kNothing)
          report.Problem(place.str(),
                         "a continuation line with no optional package line above it "
                         "in module " +
                             number + ": it is never listed and is taken with the required lines");
        else if (above == Above::kRequired)
          report.Problem(place.str(),
                         "a continuation line below a required line: taken as "
                         "required, yet removal deletes it");
        break;
      default:
        above = Above::kOther;
        break;
    }
  }
}

}  // namespace

std::string WithoutTrailingSlashes(std::string name) {
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

std::optional<std::vector<CheckedEntry>> CheckTableOfContents(const std::string& path,
                                                              const std::string& name,
                                                              Report& report) {
  std::string text;
  if (!ReadAll(path, text)) return std::nullopt;
  const std::vector<Piece> pieces = Pieces(text, name, report);
  std::vector<CheckedEntry> entries;
  entries.reserve(pieces.size());
  std::map<int, std::vector<const Piece*>> modules;
  // The first line is the title line, never an entry.
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view line = pieces[i].text;
    const Place where{name, pieces[i].line};
    const int module = ModuleOf(line);
    if (module == 0) {
      report.Problem(where.str(), toc::WithoutNewline(line).empty()
                                      ? "an empty line: it belongs to no module"
                                      : "columns 0-1 hold no module number from 01 to 99: the line "
                                        "belongs to no module the installer asks about");
      continue;
    }
    modules[module].push_back(&pieces[i]);
    if (line.size() > 2 && IsDigit(line[2])) {
      report.Problem(where.str(),
                     "a module number of three digits: at most 99 modules; the "
                     "installer reads it as module " +
                         std::string(line.substr(0, 2)));
      continue;
    }
    if (toc::IsModuleHeader(line)) continue;
    CheckedEntry entry;
    entry.line = pieces[i].line;
    CheckEntryLine(line, where, report, entry);
    if (!entry.members.empty()) entries.push_back(std::move(entry));
  }
  // Modules are asked about from 01 until the first number with no line.
  int asked = 0;
  while (modules.count(asked + 1) != 0) ++asked;
  for (const auto& [module, lines] : modules) {
    if (module <= asked) {
      CheckModule(module, lines, name, report);
      continue;
    }
    report.Problem(At(name, lines.front()->line),
                   "module " + std::string(toc::ModuleNumber(lines.front()->text)) +
                       " is never asked about: the table of contents has no module " +
                       (asked + 1 < 10 ? "0" : "") + std::to_string(asked + 1));
  }
  return entries;
}

}  // namespace installer::checking
