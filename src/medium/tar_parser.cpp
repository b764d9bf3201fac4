#include "medium/tar_parser.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace installer {

namespace {

constexpr std::size_t kBlock = 512;
// Extended headers longer than this are no archive a medium carries: they
// are refused rather than held in memory.
constexpr std::size_t kExtendedLimit = 1 << 20;

std::uint64_t Padded(std::uint64_t size) { return (size + kBlock - 1) / kBlock * kBlock; }

// A text field: up to its first NUL, or the whole field.
std::string Text(std::string_view block, std::size_t offset, std::size_t width) {
  const std::string_view field = block.substr(offset, width);
  return std::string(field.substr(0, field.find('\0')));
}

// A numeric field as every reader takes it alike: octal digits from its
// first byte, then only terminators (blanks and NULs) to its end; NULs only
// (the value 0); or, where `base256` allows it, base-256 (the first byte
// 0x80) for large values. False for anything else: leading blanks, a NUL
// before the digits (which some readers pass over), a sign, a value too
// large.
bool Number(std::string_view field, std::uint64_t& value, bool base256 = false) {
  value = 0;
  const auto first = static_cast<unsigned char>(field[0]);
  if (first == 0x80) {
    if (!base256) return false;
    for (std::size_t i = 1; i < field.size(); ++i) {
      if (value >> 55 != 0) return false;
      value = value << 8 | static_cast<unsigned char>(field[i]);
    }
    return true;
  }
  if (std::all_of(field.begin(), field.end(), [](char c) { return c == '\0'; })) return true;
  std::size_t i = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (value >> 60 != 0) return false;
    value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
  }
  if (i == 0) return false;
  return std::all_of(field.begin() + static_cast<std::ptrdiff_t>(i), field.end(),
                     [](char c) { return c == ' ' || c == '\0'; });
}

// Every numeric field of a header block holds a number as Number reads it.
bool NumbersAreCanonical(std::string_view block) {
  std::uint64_t value = 0;
  return Number(block.substr(100, 8), value) &&                // mode
         Number(block.substr(108, 8), value, true) &&          // uid
         Number(block.substr(116, 8), value, true) &&          // gid
         Number(block.substr(124, 12), value, true) &&         // size
         Number(block.substr(136, 12), value, true) &&         // mtime
         Number(block.substr(148, 8), value) &&                // checksum
         (block.substr(257, 5) != "ustar" ||                   //
          (Number(block.substr(329, 8), value) &&              // devmajor
           Number(block.substr(337, 8), value)));              // devminor
}

// A name as an error message shows it.
std::string QuotedName(std::string_view name) { return "'" + std::string(name) + "'"; }

bool ZeroBlock(std::string_view block) {
  return std::all_of(block.begin(), block.end(), [](char c) { return c == '\0'; });
}

// The header checksum as /bin/tar accepts it: the sum of the block's bytes,
// unsigned or signed, with the checksum field counted as blanks.
bool ChecksumMatches(std::string_view block) {
  std::uint64_t stored = 0;
  if (!Number(block.substr(148, 8), stored)) return false;
  // Summed whole (a loop the compiler vectorises), then the checksum
  // field's own bytes exchanged for eight blanks.
  std::int64_t unsigned_sum = 0, signed_sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    unsigned_sum += static_cast<unsigned char>(block[i]);
    signed_sum += static_cast<signed char>(block[i]);
  }
  for (std::size_t i = 148; i < 156; ++i) {
    unsigned_sum += ' ' - static_cast<unsigned char>(block[i]);
    signed_sum += ' ' - static_cast<signed char>(block[i]);
  }
  return static_cast<std::int64_t>(stored) == unsigned_sum ||
         static_cast<std::int64_t>(stored) == signed_sum;
}

// The records of a pax extended header, each in its one canonical form
// "LENGTH KEY=VALUE\n" (LENGTH in decimal without leading zeros, one blank,
// a key without '=' and no key twice), handed to `take`; NULs may pad the
// end. False for anything else: two readers could take it two ways.
template <typename Take>
bool PaxRecords(std::string_view data, Take take) {
  std::vector<std::string_view> keys;
  while (!data.empty()) {
    if (data.front() == '\0')
      return std::all_of(data.begin(), data.end(), [](char c) { return c == '\0'; });
    const std::size_t blank = data.find(' ');
    if (blank == 0 || blank == std::string_view::npos || blank > 20 || data.front() == '0')
      return false;
    std::uint64_t length = 0;
    for (char c : data.substr(0, blank)) {
      if (c < '0' || c > '9') return false;
      length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (length <= blank + 1 || length > data.size() || data[length - 1] != '\n') return false;
    const std::string_view record = data.substr(blank + 1, length - blank - 2);
    const std::size_t equals = record.find('=');
    if (equals == 0 || equals == std::string_view::npos || record.front() == ' ') return false;
    const std::string_view key = record.substr(0, equals);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return false;
    keys.push_back(key);
    take(key, record.substr(equals + 1));
    data.remove_prefix(length);
  }
  return true;
}

bool Decimal(std::string_view text, std::uint64_t& value) {
  value = 0;
  if (text.empty() || text.size() > 19) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

bool IsTimeKey(std::string_view key) { return key == "mtime" || key == "atime" || key == "ctime"; }

// A pax time as every reader takes it alike: decimal seconds, then
// optionally '.' and one to nine digits; whole seconds may be negative.
// GNU tar passes over digits after the ninth and anything after the
// number ("5abc" is 5), takes a negative time with a fraction otherwise
// than other readers, and refuses a '+' or blanks.
bool PaxTime(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::uint64_t seconds = 0;
  if (!Decimal(text.substr(0, point), seconds) || seconds >> 63 != 0) return false;
  if (point == std::string_view::npos) return true;
  const std::string_view fraction = text.substr(point + 1);
  return !negative && !fraction.empty() && fraction.size() <= 9 &&
         std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void TarParser::Fail(std::string why) {
  if (error_.empty()) error_ = std::move(why);
  state_ = State::kDone;
}

bool TarParser::Feed(std::string_view bytes) {
  while (!bytes.empty() && state_ != State::kDone) {
    if (state_ == State::kData) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
      listener_.OnData(bytes.substr(0, n));
      bytes.remove_prefix(n);
      remaining_ -= n;
      if (remaining_ == 0) state_ = State::kHeader;
      continue;
    }
    if (state_ == State::kExtended) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
      headers_.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
      remaining_ -= n;
      if (remaining_ == 0) Header();
      continue;
    }
    if (block_.empty() && bytes.size() >= kBlock) {
      // A whole block in the input is read where it stands.
      current_ = bytes.substr(0, kBlock);
      bytes.remove_prefix(kBlock);
      Header();
      continue;
    }
    const std::size_t n = std::min(kBlock - block_.size(), bytes.size());
    block_.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    if (block_.size() == kBlock) {
      current_ = block_;
      Header();
      block_.clear();
    }
  }
  return state_ != State::kDone;
}

std::uint64_t TarParser::SkipData() {
  if (state_ != State::kData) return 0;
  const std::uint64_t skipped = remaining_;
  remaining_ = 0;
  state_ = State::kHeader;
  return skipped;
}

bool TarParser::Finish() {
  if (ended_) return true;
  if (state_ == State::kHeader && block_.empty() && headers_.empty()) return error_.empty();
  Fail("unexpected end of archive");
  return false;
}

void TarParser::Header() {
  if (state_ == State::kExtended) {
    // The extended header's data is complete: the part before its padding.
    const std::string_view data =
        std::string_view(headers_).substr(headers_.size() - Padded(extended_size_));
    const std::string_view text = data.substr(0, extended_size_);
    state_ = State::kHeader;
    switch (extended_type_) {
      case 'L':
      case 'K': {
        // An empty name would leave the header's own to one reader and
        // nothing to another; one not ended within its size runs on into
        // the padding for some readers.
        const std::size_t end = text.find('\0');
        if (end == std::string_view::npos)
          return Fail("GNU long name or link not ended within its size");
        std::string name(text.substr(0, end));
        if (name.empty()) return Fail("GNU long name or link that is empty");
        (extended_type_ == 'L' ? long_name_ : long_link_) = std::move(name);
        return;
      }
      case 'g': {
        bool names = false, times = true;
        const bool parsed = PaxRecords(text, [&](std::string_view key, std::string_view value) {
          names = names || key == "path" || key == "linkpath" || key == "size" ||
                  key.substr(0, 4) == "GNU.";
          times = times && (!IsTimeKey(key) || PaxTime(value));
        });
        if (!parsed || !times) return Fail("pax global header not in its one canonical form");
        if (names) return Fail("a pax global header renames or resizes every member");
        listener_.OnGlobal(headers_);
        headers_.clear();
        return;
      }
      default: {
        bool good = true, times = true;
        const bool parsed = PaxRecords(text, [&](std::string_view key, std::string_view value) {
          // A name cut short by a NUL, or an empty one that some readers
          // take as no record at all, reads two ways.
          if ((key == "path" || key == "linkpath") &&
              (value.empty() || value.find('\0') != std::string_view::npos)) {
            good = false;
          } else if (key == "path") {
            pax_path_ = std::string(value);
            has_pax_path_ = true;
          } else if (key == "linkpath") {
            pax_link_ = std::string(value);
            has_pax_link_ = true;
          } else if (key == "size") {
            good = good && Decimal(value, pax_size_);
            has_pax_size_ = true;
          } else if (IsTimeKey(key)) {
            times = times && PaxTime(value);
          } else if (key.substr(0, 4) == "GNU.") {
            // Sparse files and other GNU extensions change what a name or
            // the data mean.
            good = false;
          }
        });
        if (!parsed || !times) return Fail("pax extended header not in its one canonical form");
        if (!good)
          return Fail(
              "pax extended header with a name that reads two ways, or a GNU key (sparse files)");
        return;
      }
    }
  }

  const std::string_view block = current_;
  if (ZeroBlock(block)) {
    if (!headers_.empty()) return Fail("extended header without a member");
    ended_ = true;
    state_ = State::kDone;
    return;
  }
  if (!ChecksumMatches(block)) return Fail("damaged header (checksum)");
  if (!NumbersAreCanonical(block))
    return Fail("header of " + QuotedName(Text(block, 0, 100)) +
                ": a numeric field holds more than octal digits and their terminators");
  std::uint64_t size = 0;
  Number(block.substr(124, 12), size, true);
  const char type = block[156];
  headers_.append(block);
  if (headers_.size() > kExtendedLimit) return Fail("extended headers too long");

  switch (type) {
    case 'L':
    case 'K':
    case 'x':
    case 'X':
    case 'g': {
      if (type == 'g' && headers_.size() != kBlock)
        return Fail("pax global header inside a member's headers");
      if (size > kExtendedLimit) return Fail("extended header too long");
      const char kind = type == 'X' ? 'x' : type;
      // One extended header of each kind at most, and never pax beside
      // GNU's: two readers would take different ones.
      int& seen = kind == 'L' ? long_names_ : kind == 'K' ? long_links_ : kind == 'x' ? paxes_ : globals_;
      if (kind != 'g' && ++seen > 1)
        return Fail("more than one extended header of one kind before a member");
      if (paxes_ != 0 && long_names_ + long_links_ != 0)
        return Fail("pax and GNU extended headers before one member");
      extended_type_ = kind;
      extended_size_ = static_cast<std::size_t>(size);
      remaining_ = Padded(size);
      state_ = State::kExtended;
      if (remaining_ == 0) Header();
      return;
    }
    case '0':
    case '\0':
    case '1':
    case '2':
    case '5':
    case '6':
    case '7':
    case 'V':
      break;
    case '3':
    case '4':
      return Fail("device member " + QuotedName(Text(block, 0, 100)) +
                  ": devices are never loaded");
    case 'S':
      return Fail("sparse member " + QuotedName(Text(block, 0, 100)));
    default:
      return Fail("member " + QuotedName(Text(block, 0, 100)) + " of unsupported type '" +
                  std::string(1, type) + "'");
  }

  TarMember member;
  const std::string_view magic = block.substr(257, 6);
  std::string name = Text(block, 0, 100);
  if (magic == std::string_view("ustar\0", 6) && block[345] != '\0')
    name = Text(block, 345, 155) + "/" + name;
  member.name = has_pax_path_ ? pax_path_ : !long_name_.empty() ? long_name_ : name;
  member.link = has_pax_link_         ? pax_link_
                : !long_link_.empty() ? long_link_
                                      : Text(block, 157, 100);
  member.type = type;
  member.size = has_pax_size_ ? pax_size_ : size;
  if (type == '1') {
    // A hard link has no data in the archive, whatever its size field says.
    if (has_pax_size_ && pax_size_ != 0) return Fail("hard link with data");
    member.size = 0;
  }
  if (type == '5' && member.size != 0) return Fail("directory with data");
  // A file whose name ends in '/' is a directory to some readers.
  if (type != '5' && type != 'V' && member.name.ends_with('/'))
    return Fail("member " + QuotedName(member.name) + " is no directory but its name ends in '/'");
  long_name_.clear();
  long_link_.clear();
  pax_path_.clear();
  pax_link_.clear();
  has_pax_path_ = has_pax_link_ = has_pax_size_ = false;
  long_names_ = long_links_ = paxes_ = 0;
  ++members_;

  remaining_ = Padded(member.size);
  listener_.OnMember(std::move(member), headers_);
  headers_.clear();
  if (remaining_ != 0) state_ = State::kData;
}

}  // namespace installer
