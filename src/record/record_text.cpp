/*
 * Turns a Record into lines of tab-separated fields and back. Writing builds the whole text in
 * memory and closes it with a line count and a SHA-256 of everything before. Reading goes from the
 * outside in: first line and version, then the end line, count and checksum, and only then the
 * lines between, in order, because product and package lines set state that later lines rely on.
 * The first problem found ends the reading. Both directions must agree on the order and number of
 * fields.
 */
#include "record/record_text.h"

#include <charconv>
#include <cstdio>
#include <set>
#include <vector>

#include "checksums/sha256.h"
#include "record/field_escape.h"

namespace installer {

namespace {

// Counts the kind word up to the path. AppendPath writes this many fields and Parser::Line reads
// them by index 0 to 8, so a change to the format touches all three.
constexpr std::size_t kPathFields = 9;

std::string Nanoseconds(std::uint32_t nanoseconds) {
  char text[16];
  // The zeros matter: 5 nanoseconds become "000000005", and Time refuses a fraction that is not
  // nine characters long.
  std::snprintf(text, sizeof text, "%09u", static_cast<unsigned>(nanoseconds));
  return text;
}

std::string Octal(unsigned mode) {
  char text[16];
  // Mode reads back exactly four digits, so a value above 07777 would be written with five and
  // then refused.
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

void AppendPath(std::string& out, const PathEntry& entry) {
  out += KindWord(entry.kind);
  out += '\t' + std::to_string(entry.size);
  out += '\t' + entry.sha256;
  out += '\t' + Octal(entry.mode);
  out += '\t' + std::to_string(entry.uid);
  out += '\t' + std::to_string(entry.gid);
  out += '\t' + std::to_string(entry.mtime_seconds) + '.' + Nanoseconds(entry.mtime_nanoseconds);
  out += '\t' + EscapeField(entry.link_target);
  out += '\t' + EscapeField(entry.path);
  out += '\n';
}

// Empty fields are kept: two tabs in a row give an empty field between them, and an empty line
// gives one empty field, so index 0 exists for every line. The views point into `line`'s text and
// must not outlive it.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// A decimal number of `Number`'s range, digits only.
template <typename Number>
bool Decimal(std::string_view text, Number& value) {
  // The largest 64-bit value has 20 digits. The test of the first character refuses a sign;
  // leading zeros pass, as the nanoseconds need.
  if (text.empty() || text.size() > 20 || (text[0] < '0' || text[0] > '9')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "12x" would pass as 12 without
  // the check of `end`. A number too large for `Number` comes back as an error.
  return error == std::errc() && end == text.data() + text.size();
}

bool IsSha256(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool Mode(std::string_view text, unsigned& mode) {
  if (text.size() != 4) return false;
  mode = 0;
  for (char c : text) {
    if (c < '0' || c > '7') return false;
    // "0755" goes through 0, 7 and 61 to 493, which is octal 755.
    mode = mode * 8 + static_cast<unsigned>(c - '0');
  }
  return true;
}

bool Time(std::string_view text, PathEntry& entry) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || text.size() - dot - 1 != 9) return false;
  std::string_view seconds = text.substr(0, dot);
  // Decimal refuses a sign, so it is taken off here: "-5.250000000" gives -5 seconds and 250000000
  // nanoseconds. The limit on the magnitude keeps the cast and the negation within range.
  const bool negative = seconds.starts_with('-');
  if (negative) seconds.remove_prefix(1);
  std::uint64_t magnitude = 0;
  if (!Decimal(seconds, magnitude) || magnitude > (std::uint64_t{1} << 62)) return false;
  entry.mtime_seconds =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return Decimal(text.substr(dot + 1), entry.mtime_nanoseconds);
}

// Serves for one text: the state builds up line by line and the finished record is moved out at
// the end.
class Parser {
 public:
  std::variant<Record, RecordProblem> Parse(std::string_view text) {
    // Without a newline this is npos and the whole text counts as the first line; the check for a
    // final newline below returns before the value is used as a position.
    const std::size_t first_end = text.find('\n');
    const std::vector<std::string_view> first = Fields(text.substr(0, first_end));
    if (first.size() != 2 || first[0] != kRecordMagic)
      return Damaged(
          1, std::string("not a record of installed packages (no \"") + kRecordMagic + "\" line)");
    unsigned version = 0;
    if (!Decimal(first[1], version)) return Damaged(1, "the version is not a decimal number");
    // Checked before the end line, so a text of version 2 is reported as such even when its ending
    // is not what this version expects.
    if (version != kRecordVersion)
      return RecordProblem{RecordProblem::Kind::kUnknownVersion, 1,
                           "version " + std::string(first[1]) + "; this installer reads version " +
                               std::to_string(kRecordVersion)};
    if (!text.ends_with('\n')) return Damaged(0, "cut short: the last line has no end");
    // The end line is the last one.
    const std::size_t end_start = text.rfind('\n', text.size() - 2) + 1;
    // Everything before the end line, its last newline included. When the text has a single line,
    // rfind finds nothing, npos + 1 wraps to 0 and the test of `end_start` below catches it.
    const std::string_view body = text.substr(0, end_start);
    std::size_t lines = 0;
    for (char c : body) lines += c == '\n' ? 1 : 0;
    const std::vector<std::string_view> end =
        Fields(text.substr(end_start, text.size() - end_start - 1));
    if (end_start == 0 || end[0] != "end") return Damaged(0, "cut short: no end line");
    std::size_t counted = 0;
    if (end.size() != 3 || !Decimal(end[1], counted) || !IsSha256(end[2]))
      return Damaged(lines + 1, "the end line is not \"end<TAB>LINES<TAB>SHA256\"");
    if (counted != lines)
      return Damaged(lines + 1, "the end line counts " + std::to_string(counted) +
                                    " lines before it; there are " + std::to_string(lines));
    checking::Sha256 sum;
    // Covers the first line too, as RecordText hashes all it has written before it adds the end
    // line.
    sum.Update(body.data(), body.size());
    if (sum.HexDigest() != end[2])
      return Damaged(lines + 1, "the checksum on the end line does not match the lines before it");
    std::size_t number = 1;
    for (std::size_t at = first_end + 1; at < body.size(); ++number) {
      const std::size_t stop = body.find('\n', at);
      if (auto problem = Line(number + 1, body.substr(at, stop - at))) return *problem;
      at = stop + 1;
    }
    return std::move(record_);
  }

 private:
  static RecordProblem Damaged(std::size_t line, std::string why) {
    return RecordProblem{RecordProblem::Kind::kDamaged, line, std::move(why)};
  }

  std::optional<RecordProblem> Line(std::size_t number, std::string_view line) {
    const std::vector<std::string_view> fields = Fields(line);
    // Indexes `fields` unchecked; each branch compares the number of fields before using it.
    const auto unescaped = [&](std::size_t i, const char* what,
                               std::string& into) -> std::optional<RecordProblem> {
      auto text = UnescapeField(fields[i]);
      if (!text)
        return Damaged(number, std::string(what) + " is not escaped as a record escapes it");
      into = std::move(*text);
      return std::nullopt;
    };
    if (fields[0] == "product") {
      if (fields.size() != 3) return Damaged(number, "a product line has 3 fields");
      if (auto problem = unescaped(1, "the product's title", product_)) return problem;
      if (!IsSha256(fields[2]))
        return Damaged(number, "the medium's identity is not a SHA-256 in lower-case hex");
      medium_ = std::string(fields[2]);
      have_product_ = true;
      return std::nullopt;
    }
    if (fields[0] == "package") {
      if (fields.size() != 3) return Damaged(number, "a package line has 3 fields");
      if (!have_product_) return Damaged(number, "a package line before any product line");
      RecordedPackage package;
      if (auto problem = unescaped(1, "the module's title", package.key.module)) return problem;
      if (auto problem = unescaped(2, "the package's title", package.key.package)) return problem;
      // The set spans the whole text, so a repeated package is refused even under another product
      // line.
      if (!keys_.insert(package.key).second)
        return Damaged(number, "the package is recorded twice");
      package.product = product_;
      package.medium = medium_;
      record_.packages.push_back(std::move(package));
      // Paths must be unique within a package, but two packages may record the same one.
      paths_.clear();
      return std::nullopt;
    }
    const std::optional<PathKind> kind = KindFromWord(fields[0]);
    if (!kind) return Damaged(number, "unknown line \"" + EscapeField(fields[0]) + "\"");
    if (fields.size() != kPathFields)
      return Damaged(number, "a path line has " + std::to_string(kPathFields) + " fields");
    // Without a package, back() below would have nothing to refer to.
    if (record_.packages.empty()) return Damaged(number, "a path line before any package line");
    PathEntry entry;
    entry.kind = *kind;
    if (!Decimal(fields[1], entry.size)) return Damaged(number, "SIZE is not a decimal number");
    entry.sha256 = std::string(fields[2]);
    if (*kind == PathKind::kFile ? !IsSha256(entry.sha256) : !entry.sha256.empty())
      return Damaged(number, "SHA256 is given for a file, in lower-case hex, and for nothing else");
    if (!Mode(fields[3], entry.mode)) return Damaged(number, "MODE is not four octal digits");
    if (!Decimal(fields[4], entry.uid)) return Damaged(number, "UID is not a decimal number");
    if (!Decimal(fields[5], entry.gid)) return Damaged(number, "GID is not a decimal number");
    if (!Time(fields[6], entry))
      return Damaged(number, "MTIME is not SECONDS.NANOSECONDS (nine digits)");
    if (auto problem = unescaped(7, "the link target", entry.link_target)) return problem;
    // Refuses both wrong cases with one comparison: a link without a target, and any other kind
    // with one.
    if ((*kind == PathKind::kLink) == entry.link_target.empty())
      return Damaged(number, "a link target is given for a link, and for nothing else");
    if (auto problem = unescaped(8, "the path", entry.path)) return problem;
    // One spelling per path lets later code compare paths as plain strings: "a//b" is refused
    // because NormalPath gives "a/b".
    if (entry.path.empty() || NormalPath(entry.path) != entry.path)
      return Damaged(number, "the path is not written as a record writes it");
    // NormalPath keeps "..", so it is looked for as a whole component in each position. "a/..b"
    // passes; "a/../b" is refused although it would end up inside.
    if (entry.path == ".." || entry.path.starts_with("../") || entry.path.ends_with("/..") ||
        entry.path.find("/../") != std::string::npos)
      return Damaged(number, "the path leads out of the install directory");
    if (!paths_.insert(entry.path).second)
      return Damaged(number, "the path is recorded twice for one package");
    record_.packages.back().paths.push_back(std::move(entry));
    return std::nullopt;
  }

  Record record_;
  std::string product_;
  std::string medium_;
  bool have_product_ = false;
  std::set<PackageKey> keys_;
  std::set<std::string> paths_;  // of the current package
};

}  // namespace

std::string RecordProblem::Text() const {
  return line == 0 ? why : "line " + std::to_string(line) + ": " + why;
}

std::string RecordText(const Record& record) {
  std::string out = std::string(kRecordMagic) + '\t' + std::to_string(kRecordVersion) + '\n';
  const RecordedPackage* previous = nullptr;
  for (const RecordedPackage& package : record.packages) {
    // Written when product or medium differs from the package just before. Packages of products A,
    // A, B need two product lines; A, B, A need three, since record order is kept.
    if (previous == nullptr || previous->product != package.product ||
        previous->medium != package.medium)
      out += "product\t" + EscapeField(package.product) + '\t' + package.medium + '\n';
    out += "package\t" + EscapeField(package.key.module) + '\t' + EscapeField(package.key.package) +
           '\n';
    for (const PathEntry& entry : package.paths) AppendPath(out, entry);
    previous = &package;
  }
  // Counted and hashed before the end line is added, so that line covers neither itself nor its
  // newline.
  std::size_t lines = 0;
  for (char c : out) lines += c == '\n' ? 1 : 0;
  checking::Sha256 sum;
  sum.Update(out.data(), out.size());
  out += "end\t" + std::to_string(lines) + '\t' + sum.HexDigest() + '\n';
  return out;
}

std::variant<Record, RecordProblem> ParseRecord(std::string_view text) {
  return Parser().Parse(text);
}

}  // namespace installer
