#include "medium/tar_parser.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace installer {

namespace {

constexpr std::size_t kBlock = 512;
// Extended headers longer than this are no archive a medium carries: they
// are refused rather than held in memory.
constexpr std::size_t kExtendedLimit = 1 << 20;

// What the maker of an archive that some reader takes otherwise should do.
constexpr std::string_view kRebuild =
    "rebuild the archive with GNU tar, bsdtar or Python's tarfile";

std::uint64_t Padded(std::uint64_t size) { return (size + kBlock - 1) / kBlock * kBlock; }

// A text field: up to its first NUL, or the whole field.
std::string Text(std::string_view block, std::size_t offset, std::size_t width) {
  const std::string_view field = block.substr(offset, width);
  return std::string(field.substr(0, field.find('\0')));
}

// Bytes as an error message shows them: control characters escaped.
std::string Shown(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (byte < 0x20 || byte == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string Quoted(std::string_view name) { return "'" + Shown(name) + "'"; }

std::string MemberText(std::string_view name) { return "member " + Quoted(name); }

// A numeric header field.
struct NumericField {
  std::string_view name;
  std::size_t offset, width;
  bool base256;   // GNU tar, libarchive and Python all read base-256 here
  bool negative;  // and a negative value
};

constexpr NumericField kMode{"mode", 100, 8, false, false};
constexpr NumericField kUid{"uid", 108, 8, true, false};
constexpr NumericField kGid{"gid", 116, 8, true, false};
constexpr NumericField kSize{"size", 124, 12, true, false};
constexpr NumericField kMtime{"mtime", 136, 12, true, true};
constexpr NumericField kChecksum{"checksum", 148, 8, false, false};
constexpr NumericField kDevMajor{"devmajor", 329, 8, false, false};
constexpr NumericField kDevMinor{"devminor", 337, 8, false, false};

// A numeric field as every reader takes it alike: octal digits from its
// first byte, then only terminators (blanks and NULs) to its end; NULs only
// (the value 0); or, where the field allows it, base-256: a first byte of
// 0x80 and a big-endian value, or 0xff and a negative one in two's
// complement. Returns why the field reads otherwise (leading blanks, a NUL
// before the digits, a sign, another first byte, a value too large), or
// nothing.
std::string Number(std::string_view block, const NumericField& field, std::int64_t& value) {
  const std::string_view bytes = block.substr(field.offset, field.width);
  value = 0;
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == 0x80 || first == 0xff) {
    if (!field.base256) return "holds base-256, which readers take in different ways here";
    if (first == 0xff && !field.negative) return "is negative";
    std::uint64_t bits = first == 0xff ? ~std::uint64_t{0} : 0;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
      // Bits shifted out must be the sign's.
      if (bits >> 56 != (first == 0xff ? 0xffu : 0u)) return "is too large";
      bits = bits << 8 | static_cast<unsigned char>(bytes[i]);
    }
    if ((bits >> 63 != 0) != (first == 0xff)) return "is too large";
    value = static_cast<std::int64_t>(bits);
    return {};
  }
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; })) return {};
  std::size_t i = 0;
  std::uint64_t octal = 0;
  for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '7'; ++i) {
    if (octal >> 60 != 0) return "is too large";
    octal = octal * 8 + static_cast<std::uint64_t>(bytes[i] - '0');
  }
  if (i == 0 || !std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(),
                             [](char c) { return c == ' ' || c == '\0'; }))
    return "is not octal digits followed by blanks or NULs, and readers take it in different "
           "ways";
  value = static_cast<std::int64_t>(octal);
  return {};
}

bool ZeroBlock(std::string_view block) {
  return std::all_of(block.begin(), block.end(), [](char c) { return c == '\0'; });
}

// The header checksum as every reader accepts it: the sum of the block's
// bytes, unsigned or signed, with the checksum field counted as blanks.
bool ChecksumMatches(std::string_view block) {
  std::int64_t stored = 0;
  if (!Number(block, kChecksum, stored).empty()) return false;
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
  return stored == unsigned_sum || stored == signed_sum;
}

// The records of a pax extended header, each in its one canonical form
// "LENGTH KEY=VALUE\n" (LENGTH in decimal without leading zeros, one blank,
// a key without '=' and no key twice), handed to `take`; NULs may pad the
// end. Returns what is not in that form (two readers could take it two
// ways), or nothing.
template <typename Take>
std::string PaxRecords(std::string_view data, Take take) {
  std::vector<std::string_view> keys;
  const auto bad = [](std::string_view record) {
    return "pax record '" + Shown(record.substr(0, 40)) + (record.size() > 40 ? "...'" : "'") +
           " is not in the one form \"LENGTH KEYWORD=VALUE\\n\" that every reader takes alike";
  };
  while (!data.empty()) {
    if (data.front() == '\0') {
      if (std::all_of(data.begin(), data.end(), [](char c) { return c == '\0'; })) return {};
      return bad(data);
    }
    const std::size_t blank = data.find(' ');
    if (blank == 0 || blank == std::string_view::npos || blank > 20 || data.front() == '0')
      return bad(data);
    std::uint64_t length = 0;
    for (char c : data.substr(0, blank)) {
      if (c < '0' || c > '9') return bad(data);
      length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (length <= blank + 1 || length > data.size() || data[length - 1] != '\n') return bad(data);
    const std::string_view record = data.substr(blank + 1, length - blank - 2);
    const std::size_t equals = record.find('=');
    if (equals == 0 || equals == std::string_view::npos || record.front() == ' ')
      return bad(data.substr(0, length));
    const std::string_view key = record.substr(0, equals);
    if (std::find(keys.begin(), keys.end(), key) != keys.end())
      return "pax keyword '" + Shown(key) + "' given twice, and readers take different ones";
    keys.push_back(key);
    take(key, record.substr(equals + 1));
    data.remove_prefix(length);
  }
  return {};
}

bool Decimal(std::string_view text, std::uint64_t& value) {
  value = 0;
  if (text.empty() || text.size() > 19) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value >> 63 == 0;
}

bool IsTimeKey(std::string_view key) { return key == "mtime" || key == "atime" || key == "ctime"; }

// A pax time as every reader takes it alike: decimal seconds, then
// optionally '.' and one to nine digits; before 1970 a whole number of
// seconds ("-86400", "-86400.0"). GNU tar passes over digits after the
// ninth and anything after the number ("5abc" is 5), reads "-1.5" as half
// a second later than other readers, and refuses a '+' or blanks. Returns
// why the time reads otherwise, or nothing.
std::string PaxTime(std::string_view text, TarTime& time) {
  const std::string shown = Quoted(text);
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::uint64_t seconds = 0;
  const std::string form = shown +
                           " is not decimal seconds with at most nine digits after the "
                           "point, and readers take it in different ways";
  if (!Decimal(text.substr(0, point), seconds)) return form;
  std::uint32_t nanoseconds = 0;
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    if (fraction.empty() || fraction.size() > 9 ||
        !std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return form;
    for (std::size_t i = 0; i < 9; ++i)
      nanoseconds = nanoseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  if (negative && nanoseconds != 0)
    return shown +
           " is before 1970 with a fraction of a second, which GNU tar and Python read "
           "a second apart: give the file a time in whole seconds";
  time.seconds =
      negative ? -static_cast<std::int64_t>(seconds) : static_cast<std::int64_t>(seconds);
  time.nanoseconds = nanoseconds;
  return {};
}

// The value of a base64 text (padded or not); false when it is none.
bool Base64(std::string_view text, std::string& bytes) {
  bytes.clear();
  while (text.ends_with('=')) text.remove_suffix(1);
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= 'A' && c <= 'Z')
      digit = c - 'A';
    else if (c >= 'a' && c <= 'z')
      digit = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      digit = c - '0' + 52;
    else if (c == '+')
      digit = 62;
    else if (c == '/')
      digit = 63;
    else
      return false;
    bits = bits << 6 | static_cast<std::uint32_t>(digit);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xff);
    }
  }
  return count < 6;
}

// A name with %XX escapes undone; false when an escape is broken.
bool Unescaped(std::string_view text, std::string& name) {
  name.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      name += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int value = 0;
    for (std::size_t j = i + 1; j <= i + 2; ++j) {
      const char c = text[j];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    name += static_cast<char>(value);
    i += 2;
  }
  return true;
}

// Keywords of a global header that would change the members after it:
// GNU tar and Python apply them, libarchive does not.
bool ChangesMembers(std::string_view key) {
  return key == "path" || key == "linkpath" || key == "size" || key == "uid" || key == "gid" ||
         key == "uname" || key == "gname" || key == "mtime" || key.starts_with("GNU.") ||
         key.starts_with("SCHILY.xattr.") || key.starts_with("SCHILY.acl.") ||
         key.starts_with("LIBARCHIVE.xattr.");
}

std::string KindText(char type) {
  switch (type) {
    case '1':
      return "a hard link";
    case '2':
      return "a symbolic link";
    case '5':
      return "a directory";
    case '6':
      return "a FIFO";
    default:
      return "a file";
  }
}

}  // namespace

void TarParser::Fail(std::string why) {
  if (error_.empty()) error_ = std::move(why);
  state_ = State::kDone;
}

void TarParser::FailMember(std::string why) {
  if (pending_.empty()) pending_ = std::move(why);
}

bool TarParser::Feed(std::string_view bytes) {
  while (!bytes.empty() && state_ != State::kDone) {
    if (state_ == State::kData) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
      listener_.OnData(bytes.substr(0, n));
      bytes.remove_prefix(n);
      offset_ += n;
      remaining_ -= n;
      if (remaining_ == 0) state_ = State::kHeader;
      continue;
    }
    if (state_ == State::kExtended) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
      extended_.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
      offset_ += n;
      remaining_ -= n;
      if (remaining_ == 0) Extended();
      continue;
    }
    if (block_.empty() && bytes.size() >= kBlock) {
      // A whole block in the input is read where it stands.
      current_ = bytes.substr(0, kBlock);
      bytes.remove_prefix(kBlock);
      offset_ += kBlock;
      Header();
      continue;
    }
    const std::size_t n = std::min(kBlock - block_.size(), bytes.size());
    block_.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    offset_ += n;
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
  offset_ += skipped;
  remaining_ = 0;
  state_ = State::kHeader;
  return skipped;
}

bool TarParser::Finish() {
  if (ended_) return true;
  if (state_ == State::kHeader && block_.empty() && !pending_.empty())
    Fail("extended header at byte " + std::to_string(header_offset_) + ": " + pending_);
  if (state_ == State::kHeader && block_.empty() && !in_member_) return error_.empty();
  if (state_ == State::kData)
    Fail("the archive ends inside the data of its last member: it is cut short; copy it again");
  Fail("the archive ends inside a header: it is cut short; copy it again");
  return false;
}

void TarParser::Reset() {
  long_name_.clear();
  long_link_.clear();
  pax_path_.clear();
  pax_link_.clear();
  pax_uname_.clear();
  pax_gname_.clear();
  sparse_name_.clear();
  sparse_ = false;
  attributes_.clear();
  has_pax_path_ = has_pax_link_ = has_pax_size_ = false;
  has_pax_uid_ = has_pax_gid_ = has_pax_mtime_ = false;
  has_pax_uname_ = has_pax_gname_ = false;
  long_names_ = long_links_ = paxes_ = 0;
  in_member_ = false;
}

// The extended header's data is complete.
void TarParser::Extended() {
  state_ = State::kHeader;
  const std::string_view text = std::string_view(extended_).substr(0, extended_size_);
  // After a fault only the member's name is still of use.
  switch (extended_type_) {
    case 'L':
    case 'K': {
      const char* what = extended_type_ == 'L' ? "GNU long name" : "GNU long link name";
      // An empty name would leave the header's own to one reader and
      // nothing to another; one not ended within its size runs on into
      // the padding for some readers.
      const std::size_t end = text.find('\0');
      if (end == std::string_view::npos)
        return FailMember(std::string(what) +
                          " is not ended by a NUL within its size, and "
                          "readers take it in different ways; " +
                          std::string(kRebuild));
      std::string name(text.substr(0, end));
      if (name.empty())
        return FailMember(std::string(what) + " is empty, and readers take it in different ways; " +
                          std::string(kRebuild));
      (extended_type_ == 'L' ? long_name_ : long_link_) = std::move(name);
      return;
    }
    case 'g':
      return Global(text);
    default:
      return Pax(text);
  }
}

void TarParser::Global(std::string_view text) {
  std::string fault;
  const std::string form = PaxRecords(text, [&](std::string_view key, std::string_view value) {
    TarTime time;
    if (!fault.empty()) return;
    if (ChangesMembers(key))
      fault = "pax global header: keyword '" + Shown(key) +
              "' would change every later member, and libarchive ignores global headers while "
              "GNU tar and Python apply them; give it in each member's own pax header";
    else if (IsTimeKey(key))
      if (std::string why = PaxTime(value, time); !why.empty())
        fault = "pax global header: " + std::string(key) + " record " + why;
  });
  if (!form.empty()) return FailMember("pax global header: " + form + "; " + std::string(kRebuild));
  if (!fault.empty()) return FailMember(fault);
}

void TarParser::Pax(std::string_view text) {
  std::string fault;
  std::map<std::string, std::string, std::less<>> schily, libarchive;
  const auto fail = [&](std::string why) {
    if (fault.empty()) fault = std::move(why);
  };
  const std::string form = PaxRecords(text, [&](std::string_view key, std::string_view value) {
    const std::string keyword = "pax " + std::string(key) + " record";
    // A name cut short by a NUL, or an empty one that some readers take
    // as no record at all, reads two ways.
    if (key == "path" || key == "linkpath") {
      if (value.empty() || value.find('\0') != std::string_view::npos)
        return fail(keyword + " is empty or holds a NUL, and readers take it in different ways; " +
                    std::string(kRebuild));
      (key == "path" ? pax_path_ : pax_link_) = std::string(value);
      (key == "path" ? has_pax_path_ : has_pax_link_) = true;
    } else if (key == "size" || key == "uid" || key == "gid") {
      std::uint64_t& number = key == "size" ? pax_size_ : key == "uid" ? pax_uid_ : pax_gid_;
      if (!Decimal(value, number))
        return fail(keyword + " " + Quoted(value) + " is not a decimal number; " +
                    std::string(kRebuild));
      (key == "size" ? has_pax_size_ : key == "uid" ? has_pax_uid_ : has_pax_gid_) = true;
    } else if (key == "uname" || key == "gname") {
      if (value.find('\0') != std::string_view::npos)
        return fail(keyword + " holds a NUL, and readers take it in different ways; " +
                    std::string(kRebuild));
      (key == "uname" ? pax_uname_ : pax_gname_) = std::string(value);
      (key == "uname" ? has_pax_uname_ : has_pax_gname_) = true;
    } else if (IsTimeKey(key)) {
      TarTime time;
      if (std::string why = PaxTime(value, time); !why.empty()) return fail(keyword + " " + why);
      if (key == "mtime") pax_mtime_ = time, has_pax_mtime_ = true;
    } else if (key.starts_with("SCHILY.xattr.") && key.size() > 13) {
      schily.emplace(key.substr(13), value);
    } else if (key.starts_with("LIBARCHIVE.xattr.")) {
      std::string name, bytes;
      // A name with '=' has no SCHILY form: GNU tar could not read it.
      if (!Unescaped(key.substr(17), name) || name.empty() || name.find('=') != std::string::npos ||
          !Base64(value, bytes))
        return fail(keyword + " is not an escaped name without '=' and a base64 value; " +
                    std::string(kRebuild));
      libarchive.emplace(std::move(name), std::move(bytes));
    } else if (key == "SCHILY.acl.access" || key == "SCHILY.acl.default" ||
               key == "SCHILY.acl.ace") {
      attributes_.emplace_back(key, value);
    } else if (key.starts_with("GNU.sparse.")) {
      // Told as a sparse member, once it is named.
      sparse_ = true;
      if (key == "GNU.sparse.name") sparse_name_ = std::string(value);
    } else if (key.starts_with("GNU.")) {
      return fail(keyword +
                  ": a GNU tar extension other readers do not know; rebuild the "
                  "archive without it");
    }
  });
  if (!form.empty()) return FailMember(form + "; " + std::string(kRebuild));
  for (const auto& [name, value] : libarchive)
    if (const auto same = schily.find(name); same != schily.end() && same->second != value)
      return FailMember("pax records SCHILY.xattr." + Shown(name) + " and LIBARCHIVE.xattr." +
                        Shown(name) +
                        " give the attribute different values, and GNU tar and libarchive would "
                        "install different ones; rebuild the archive with one tool alone");
  if (!fault.empty()) return FailMember(fault);
  for (auto& [name, value] : schily) libarchive.insert_or_assign(name, std::move(value));
  for (auto& [name, value] : libarchive) attributes_.emplace_back("SCHILY.xattr." + name, value);
  std::sort(attributes_.begin(), attributes_.end());
}

void TarParser::Header() {
  const std::string_view block = current_;
  const std::uint64_t at = offset_ - kBlock;
  const std::string header_name = Text(block, 0, 100);
  if (!in_member_ && pending_.empty()) header_offset_ = at;
  if (ZeroBlock(block)) {
    if (!pending_.empty())
      return Fail("extended header at byte " + std::to_string(header_offset_) + ": " + pending_);
    if (in_member_)
      return Fail("extended header at byte " + std::to_string(header_offset_) +
                  " is followed by no member: the archive is damaged; rebuild it");
    ended_ = true;
    state_ = State::kDone;
    return;
  }
  if (!ChecksumMatches(block))
    return Fail("header at byte " + std::to_string(at) + " (" + Quoted(header_name) +
                "): the checksum field does not match the header: the archive is damaged; copy "
                "it again or rebuild it");
  const char type = block[156];
  const bool extended = type == 'L' || type == 'K' || type == 'x' || type == 'X' || type == 'g';
  // The name the member goes by, as far as its headers tell yet.
  const auto name = [&] {
    if (sparse_ && !sparse_name_.empty()) return sparse_name_;
    if (has_pax_path_) return pax_path_;
    if (!long_name_.empty()) return long_name_;
    std::string stored = header_name;
    if (block.substr(257, 6) == std::string_view("ustar\0", 6) && block[345] != '\0')
      stored = Text(block, 345, 155) + "/" + stored;
    return stored;
  };
  const std::string named =
      extended ? "extended header at byte " + std::to_string(at) : MemberText(name());

  std::int64_t value = 0;
  for (const NumericField* field : {&kMode, &kUid, &kGid, &kSize, &kMtime})
    if (std::string why = Number(block, *field, value); !why.empty())
      return Fail(named + ": " + std::string(field->name) + " field " +
                  Quoted(block.substr(field->offset, field->width)) + " " + why + "; " +
                  std::string(kRebuild));
  if (block.substr(257, 5) == "ustar")
    for (const NumericField* field : {&kDevMajor, &kDevMinor})
      if (std::string why = Number(block, *field, value); !why.empty())
        return Fail(named + ": " + std::string(field->name) + " field " +
                    Quoted(block.substr(field->offset, field->width)) + " " + why + "; " +
                    std::string(kRebuild));
  std::int64_t header_size = 0;
  Number(block, kSize, header_size);
  const auto size = static_cast<std::uint64_t>(header_size);

  if (extended) {
    if (type == 'g' && in_member_)
      return Fail(named + ": a pax global header among a member's extended headers; " +
                  std::string(kRebuild));
    if (size > kExtendedLimit)
      return Fail(named + ": " + std::to_string(size) + " bytes, more than any archive needs; " +
                  std::string(kRebuild));
    if (type != 'g') {
      const char kind = type == 'X' ? 'x' : type;
      // One extended header of each kind at most, and never pax beside
      // GNU's: two readers would take different ones.
      int& seen = kind == 'L' ? long_names_ : kind == 'K' ? long_links_ : paxes_;
      if (++seen > 1)
        FailMember(std::string("more than one ") +
                   (kind == 'x'   ? "pax extended header"
                    : kind == 'L' ? "GNU long name"
                                  : "GNU long link") +
                   " before it, and readers take different ones; " + std::string(kRebuild));
      if (paxes_ != 0 && long_names_ + long_links_ != 0)
        FailMember(
            "both a pax extended header and a GNU long name before it, and readers take "
            "different ones; " +
            std::string(kRebuild));
      in_member_ = true;
    }
    extended_type_ = type == 'X' ? 'x' : type;
    extended_size_ = static_cast<std::size_t>(size);
    extended_.clear();
    remaining_ = Padded(size);
    state_ = State::kExtended;
    if (remaining_ == 0) Extended();
    return;
  }

  const std::string member_name = name();
  const std::string member_text = MemberText(member_name);
  if (sparse_ || type == 'S')
    return Fail(member_text +
                " is a sparse file (a file with holes): rebuild the archive without --sparse "
                "(GNU tar) or with --no-read-sparse (bsdtar)");
  if (!pending_.empty()) return Fail(member_text + ": " + pending_);
  switch (type) {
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
      return Fail(member_text + " is a " + (type == '3' ? "character" : "block") +
                  " device: devices are never loaded; leave it out of the archive");
    default:
      return Fail(member_text + ": type field '" + Shown(std::string_view(&type, 1)) +
                  "' is no kind of member that is loaded (files, directories, links and FIFOs "
                  "are); rebuild the archive without it");
  }

  TarMember member;
  member.name = member_name;
  member.link = has_pax_link_         ? pax_link_
                : !long_link_.empty() ? long_link_
                                      : Text(block, 157, 100);
  member.type = type == '\0' || type == '7' ? '0' : type;
  member.size = has_pax_size_ ? pax_size_ : size;
  Number(block, kMode, value);
  member.mode = static_cast<std::uint32_t>(value) & 07777;
  Number(block, kUid, value);
  member.uid = has_pax_uid_ ? pax_uid_ : static_cast<std::uint64_t>(value);
  Number(block, kGid, value);
  member.gid = has_pax_gid_ ? pax_gid_ : static_cast<std::uint64_t>(value);
  const bool named_owner = block.substr(257, 5) == "ustar";
  member.uname = has_pax_uname_ ? pax_uname_ : named_owner ? Text(block, 265, 32) : std::string();
  member.gname = has_pax_gname_ ? pax_gname_ : named_owner ? Text(block, 297, 32) : std::string();
  Number(block, kMtime, value);
  member.mtime = has_pax_mtime_ ? pax_mtime_ : TarTime{value, 0};
  member.attributes = std::move(attributes_);
  // Links, directories and FIFOs carry no data: one reader skips what the
  // size claims as data, another reads the next header there.
  if ((type == '1' || type == '2' || type == '5' || type == '6') && (size != 0 || member.size != 0))
    return Fail(member_text + " is " + KindText(type) + ", yet its " +
                (size != 0 ? "size field" : "pax size record") + " claims " +
                std::to_string(size != 0 ? size : member.size) +
                " bytes of data, and readers disagree on where its next header starts; " +
                std::string(kRebuild) + ", which write it with size 0");
  // A file whose name ends in '/' is a directory to some readers.
  if (type != '5' && type != 'V' && member.name.ends_with('/'))
    return Fail(member_text + ": the name ends in '/', yet the type field makes it " +
                KindText(member.type) +
                ", and some readers make a directory of it; archive it without the '/'");
  Reset();
  ++members_;
  remaining_ = Padded(member.size);
  listener_.OnMember(std::move(member));
  if (remaining_ != 0) state_ = State::kData;
}

}  // namespace installer
