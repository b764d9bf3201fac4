/*
 * Turns the text of a checksum list into checksums that can be looked up by file name.
 * LoadChecksumList reads the file and passes its text to ParseChecksumList, which cuts it at
 * newlines, has ParseChecksumLine classify each piece and stores the good ones through Add. Find
 * and FindFile then scan the stored lines in file order, and both report a conflict when matching
 * lines disagree. FormatChecksumLine goes the other way, from checksum and name to a line.
 */
#include "medium/checksum_list.h"

namespace installer {

namespace {

constexpr std::string_view kTag = "SHA256";

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// `text` when it is a checksum (64 hexadecimal digits), in lower case;
// else empty.
std::string Checksum(std::string_view text) {
  if (text.size() != kChecksumDigits) return {};
  std::string digits;
  for (char c : text) {
    if (!IsHexDigit(c)) return {};
    // Folding to lower case here lets the lookups compare checksums as plain strings: lines that
    // differ only in the case of their digits do not conflict.
    digits += (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return digits;
}

// Undoes the escapes of a name on a line that starts with a backslash;
// false for any other backslash sequence.
bool Unescape(std::string_view text, std::string& name) {
  name.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
    // Steps onto the character after the backslash; a name that ends in a lone backslash is
    // refused.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        name += '\\';
        break;
      case 'n':
        name += '\n';
        break;
      case 'r':
        name += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

// "(NAME) = CHECKSUM", after the tag.
bool SplitTagged(std::string_view rest, std::string_view& name, std::string_view& digits) {
  if (rest.empty() || rest.front() != '(') return false;
  // The last ')' closes the name, so a name may hold parentheses itself: "(a(1).tar) = ..." gives
  // "a(1).tar".
  const std::size_t close = rest.rfind(')');
  if (close == std::string_view::npos || close == 0) return false;
  name = rest.substr(1, close - 1);
  // Blanks or tabs around the '='.
  std::size_t i = close + 1;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  if (i == rest.size() || rest[i] != '=') return false;
  ++i;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  digits = rest.substr(i);
  return true;
}

// "CHECKSUM  NAME", "CHECKSUM *NAME" or "CHECKSUM NAME".
bool SplitPlain(std::string_view rest, std::string_view& name, std::string_view& digits) {
  std::size_t i = 0;
  while (i < rest.size() && IsHexDigit(rest[i])) ++i;
  // The run of digits may have any length here; Checksum later refuses all but 64.
  digits = rest.substr(0, i);
  if (i == rest.size() || (rest[i] != ' ' && rest[i] != '\t')) return false;
  // One separator goes here and at most one mode character below, so further blanks belong to the
  // name: with three blanks before "x", the name is " x".
  ++i;
  // The mode character, unless it is all that is left (then it is the name).
  if (rest.size() - i > 1 && (rest[i] == ' ' || rest[i] == '*')) ++i;
  name = rest.substr(i);
  return true;
}

}  // namespace

// The result starts as kMalformed and becomes kChecksum only at the end. Failures on the way
// return a fresh ChecksumLine, so a malformed line carries no half-filled name or checksum.
ChecksumLine ParseChecksumLine(std::string_view line) {
  ChecksumLine parsed;
  // Dropped before the test for an empty line, so a blank line ending in CR LF is ignored, not
  // malformed.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line.front() == '#') {
    parsed.kind = ChecksumLine::Kind::kIgnored;
    return parsed;
  }
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  const bool escaped = i < line.size() && line[i] == '\\';
  if (escaped) ++i;
  std::string_view rest = line.substr(i);
  std::string_view name, digits;
  bool split;
  // No plain line is mistaken for a tagged one, since 'S' is not a hexadecimal digit.
  if (rest.starts_with(kTag)) {
    rest.remove_prefix(kTag.size());
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    split = SplitTagged(rest, name, digits);
  } else {
    split = SplitPlain(rest, name, digits);
  }
  parsed.checksum = Checksum(digits);
  if (!split || parsed.checksum.empty() || name.empty()) return ChecksumLine{};
  // Escapes are undone only after the split, so the separators are looked for in the text as
  // written.
  if (escaped) {
    if (!Unescape(name, parsed.name)) return ChecksumLine{};
  } else {
    parsed.name = name;
  }
  parsed.kind = ChecksumLine::Kind::kChecksum;
  return parsed;
}

std::string FormatChecksumLine(std::string_view checksum, std::string_view name) {
  // One such character switches the whole line to the escaped form, where each backslash in the
  // name is doubled; otherwise the name is copied unchanged.
  const bool escape = name.find_first_of("\\\n\r") != std::string_view::npos;
  std::string line = escape ? "\\" : "";
  line += checksum;
  line += "  ";
  for (char c : name) {
    if (!escape) {
      line += c;
      continue;
    }
    switch (c) {
      case '\\':
        line += "\\\\";
        break;
      case '\n':
        line += "\\n";
        break;
      case '\r':
        line += "\\r";
        break;
      default:
        line += c;
    }
  }
  line += '\n';
  return line;
}

std::string PresentedName(std::string_view name) {
  // Only one ending is dropped: "a;1;1" becomes "A;1".
  if (name.ends_with(";1") || name.ends_with("-1")) name.remove_suffix(2);
  std::string presented(name);
  for (char& c : presented)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return presented;
}

void ChecksumList::Add(const ChecksumLine& line, std::size_t line_number) {
  lines_.push_back(Named{line.name, PresentedName(line.name), line.checksum, line_number});
}

ChecksumList::Lookup ChecksumList::Find(std::string_view file_name) const {
  std::vector<const Named*> named;
  for (const Named& line : lines_)
    if (line.name == file_name) named.push_back(&line);
  // The looser comparison is a fallback only: when "02.tar" is listed exactly, a line for "02.TAR"
  // with another checksum is not considered.
  if (named.empty()) {
    const std::string presented = PresentedName(file_name);
    for (const Named& line : lines_)
      if (line.presented == presented) named.push_back(&line);
  }
  Lookup lookup;
  if (named.empty()) return lookup;
  lookup.result = Lookup::Result::kNamed;
  // The first match supplies checksum and line number, and they stay set even when a later match
  // turns the result into kConflicting.
  lookup.checksum = named.front()->checksum;
  lookup.line = named.front()->line;
  for (const Named* line : named)
    if (line->checksum != lookup.checksum) lookup.result = Lookup::Result::kConflicting;
  return lookup;
}

// Unlike Find, this weighs exact and presented matches together: "02.tar" and "02.TAR" listed with
// different checksums conflict here, while Find("02.tar") reports kNamed.
ChecksumList::Lookup ChecksumList::FindFile(
    std::string_view file_name, const std::function<bool(const std::string&)>& same_file) const {
  const std::string presented = PresentedName(file_name);
  Lookup lookup;
  for (const Named& line : lines_) {
    std::string_view name = line.name;
    // Repeated "./" and extra slashes go too: ".//./02.tar" becomes "02.tar".
    while (name.substr(0, 2) == "./") {
      name.remove_prefix(2);
      while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    }
    const bool plain = name.find('/') == std::string_view::npos;
    // The callback is asked only about names that still hold a slash, and gets the name as listed,
    // with any leading "./".
    const bool names_it =
        plain ? name == file_name || PresentedName(name) == presented : same_file(line.name);
    if (!names_it) continue;
    // Only the first match can set kNamed, so a conflict once found is never undone by later
    // lines.
    if (lookup.result == Lookup::Result::kNotNamed) {
      lookup.result = Lookup::Result::kNamed;
      lookup.checksum = line.checksum;
      lookup.line = line.line;
    } else if (line.checksum != lookup.checksum) {
      lookup.result = Lookup::Result::kConflicting;
    }
  }
  return lookup;
}

LoadedChecksumList ParseChecksumList(std::string_view text) {
  LoadedChecksumList loaded;
  loaded.status = LoadedChecksumList::Status::kRead;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const ChecksumLine line = ParseChecksumLine(text.substr(start, end - start));
    // Ignored lines count too, so the numbers are positions in the file. A final newline adds no
    // line: "a\nb\n" has two.
    ++number;
    if (line.kind == ChecksumLine::Kind::kChecksum) loaded.list.Add(line, number);
    if (line.kind == ChecksumLine::Kind::kMalformed) loaded.malformed_lines.push_back(number);
    start = end + 1;
  }
  return loaded;
}

LoadedChecksumList LoadChecksumList(const std::string& path) {
  const SmallFile file = ReadSmallFile(path, kChecksumListLimit);
  if (file.status == SmallFile::Status::kRead) return ParseChecksumList(file.text);
  LoadedChecksumList loaded;
  loaded.status = file.status;
  loaded.error = file.error;
  return loaded;
}

}  // namespace installer
