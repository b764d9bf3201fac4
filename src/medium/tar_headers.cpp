#include "medium/tar_headers.h"

#include <algorithm>
#include <cstdio>

namespace installer {

namespace {

constexpr std::size_t kBlock = 512;

// The largest values the octal fields hold.
constexpr std::uint64_t kMaxSize = 077777777777;  // 11 digits
constexpr std::uint64_t kMaxId = 07777777;        // 7 digits

bool Ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A text field that holds `text` as every reader takes it.
bool FitsField(std::string_view text, std::size_t width) {
  // A name of exactly 100 bytes fits: the field then has no closing NUL.
  return text.size() <= width && Ascii(text);
}

void Put(std::string& block, std::size_t offset, std::size_t width, std::string_view value) {
  // The count replaced equals the length put in, so the block keeps its 512 bytes and later
  // offsets stay right.
  block.replace(offset, std::min(width, value.size()), value.substr(0, width));
}

void PutOctal(std::string& block, std::size_t offset, std::size_t width, std::uint64_t value) {
  char digits[24];
  // Zero-padded to one digit less than the field, leaving its last byte NUL: 0644 in width 8
  // becomes "0000644". Put would cut the low digits of a longer number, so CanonicalHeaders bounds
  // ids, size and time first.
  std::snprintf(digits, sizeof digits, "%0*llo", static_cast<int>(width - 1),
                static_cast<unsigned long long>(value));
  Put(block, offset, width - 1, digits);
}

// A pax record in its one canonical form.
std::string Record(std::string_view key, std::string_view value) {
  const std::size_t body = key.size() + value.size() + 3;  // blank, '=', newline
  // The length counts its own digits. With key "path" and a 120-byte value, body is 127; the
  // search starts at 128 and stops at 130, which is 127 plus three digits.
  std::size_t length = body + 1;
  while (std::to_string(length).size() + body != length) ++length;
  std::string record = std::to_string(length);
  record += ' ';
  record += key;
  record += '=';
  record += value;
  record += '\n';
  return record;
}

std::string TimeText(const TarTime& time) {
  std::string text = std::to_string(time.seconds);
  if (time.nanoseconds != 0) {
    char fraction[16];
    // Nine digits keep the leading zeros; trailing ones are then dropped, so 500000000 gives ".5".
    std::snprintf(fraction, sizeof fraction, ".%09u", static_cast<unsigned>(time.nanoseconds));
    text += fraction;
    while (text.back() == '0') text.pop_back();
  }
  return text;
}

std::string Block(std::string_view name, char type, std::uint32_t mode, std::uint64_t uid,
                  std::uint64_t gid, std::uint64_t size, std::uint64_t mtime, std::string_view link,
                  std::string_view uname, std::string_view gname) {
  std::string block(kBlock, '\0');
  Put(block, 0, 100, name);
  PutOctal(block, 100, 8, mode);
  PutOctal(block, 108, 8, uid);
  PutOctal(block, 116, 8, gid);
  PutOctal(block, 124, 12, size);
  PutOctal(block, 136, 12, mtime);
  block[156] = type;
  Put(block, 157, 100, link);
  // The explicit length keeps the embedded NUL, and the split literal stops "\000" being read as
  // one octal escape.
  Put(block, 257, 8,
      std::string_view("ustar\0"
                       "00",
                       8));
  Put(block, 265, 32, uname);
  Put(block, 297, 32, gname);
  PutOctal(block, 329, 8, 0);
  PutOctal(block, 337, 8, 0);
  // Must follow every other field, since it sums them all, with the checksum's own eight bytes
  // counted as blanks. The sum is at most 512 * 255, which fits six octal digits.
  unsigned sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i)
    sum += i >= 148 && i < 156 ? ' ' : static_cast<unsigned char>(block[i]);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06o", sum);
  Put(block, 148, 8, std::string_view(digits, 6));
  block[154] = '\0';
  block[155] = ' ';
  return block;
}

}  // namespace

std::string CanonicalHeaders(const TarMember& member) {
  std::string records;
  const bool name_fits = FitsField(member.name, 100);
  const bool link_fits = FitsField(member.link, 100);
  if (!name_fits) records += Record("path", member.name);
  if (!link_fits) records += Record("linkpath", member.link);
  const bool size_fits = member.size <= kMaxSize;
  if (!size_fits) records += Record("size", std::to_string(member.size));
  const bool uid_fits = member.uid <= kMaxId, gid_fits = member.gid <= kMaxId;
  if (!uid_fits) records += Record("uid", std::to_string(member.uid));
  if (!gid_fits) records += Record("gid", std::to_string(member.gid));
  // One less than the 32-byte field, so a closing NUL remains.
  const bool uname_fits = FitsField(member.uname, 31), gname_fits = FitsField(member.gname, 31);
  if (!uname_fits) records += Record("uname", member.uname);
  if (!gname_fits) records += Record("gname", member.gname);
  const bool mtime_fits = member.mtime.seconds >= 0 &&
                          static_cast<std::uint64_t>(member.mtime.seconds) <= kMaxSize &&
                          member.mtime.nanoseconds == 0;
  if (!mtime_fits) records += Record("mtime", TimeText(member.mtime));
  for (const auto& [key, value] : member.attributes) records += Record(key, value);

  std::string headers;
  if (!records.empty()) {
    headers = Block("././@PaxHeader", 'x', 0644, 0, 0, records.size(), 0, "", "", "");
    headers += records;
    // The outer remainder adds nothing when the records already fill whole blocks; 130 bytes get
    // 382 NULs.
    headers.append((kBlock - records.size() % kBlock) % kBlock, '\0');
  }
  // A time before 1970 becomes 0 here and a fraction is dropped; the mtime record holds the exact
  // value.
  const std::uint64_t mtime =
      mtime_fits
          ? static_cast<std::uint64_t>(member.mtime.seconds)
          : static_cast<std::uint64_t>(std::clamp<std::int64_t>(member.mtime.seconds, 0, kMaxSize));
  headers += Block(
      name_fits ? std::string_view(member.name) : std::string_view(member.name).substr(0, 100),
      member.type, member.mode, uid_fits ? member.uid : 0, gid_fits ? member.gid : 0,
      size_fits ? member.size : 0, mtime,
      link_fits ? std::string_view(member.link) : std::string_view(),
      uname_fits ? std::string_view(member.uname) : std::string_view(),
      gname_fits ? std::string_view(member.gname) : std::string_view());
  return headers;
}

}  // namespace installer
