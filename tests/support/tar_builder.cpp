/*
 * Builds tar archives in memory, one member at a time. The convenience methods make a TarHeader
 * through Header and pass it to Add, which lays out a 512-byte block and appends it with its data
 * to bytes_. Calls chain, and members appear in call order.
 */
#include "support/tar_builder.h"

#include <cstdio>

namespace testing_support {

namespace {

// A value that fills the whole width gets no closing NUL.
void Put(std::string& block, std::size_t offset, std::size_t width, const std::string& value) {
  for (std::size_t i = 0; i < width; ++i) block[offset + i] = i < value.size() ? value[i] : '\0';
}

std::string Octal(unsigned long long value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*llo", digits, value);
  return text;
}

}  // namespace

TarHeader Header(const std::string& name, char type, const std::string& link) {
  TarHeader header;
  header.name = name;
  header.type = type;
  header.link = link;
  if (type == '5') header.mode = "0000755";
  if (type == '2') header.mode = "0000777";
  return header;
}

TarBuilder& TarBuilder::Add(TarHeader header, const std::string& data) {
  std::string block(512, '\0');
  Put(block, 0, 100, header.name);
  Put(block, 100, 8, header.mode);
  Put(block, 108, 8, "0000000");
  Put(block, 116, 8, "0000000");
  // Eleven digits leave one byte for a NUL: 5 bytes of data give 00000000005. A size set by the
  // test changes only this field, not the data written.
  Put(block, 124, 12, header.size.empty() ? Octal(data.size(), 11) : header.size);
  Put(block, 136, 12, "14704522030");
  block[156] = header.type;
  Put(block, 157, 100, header.link);
  Put(block, 257, 8, header.magic);
  Put(block, 265, 32, "root");
  Put(block, 297, 32, "root");
  Put(block, 329, 8, header.devmajor);
  Put(block, 337, 8, header.devminor);
  Put(block, 345, 155, header.prefix);
  // The sum covers the whole block, so this step must follow all other fields. The checksum's own
  // eight bytes count as blanks.
  if (header.checksum.empty()) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < 512; ++i)
      sum += i >= 148 && i < 156 ? ' ' : static_cast<unsigned char>(block[i]);
    // Six digits, a NUL and a blank fill the field. The explicit length 2 keeps the literal from
    // ending at its leading NUL.
    Put(block, 148, 8, Octal(sum, 6) + std::string("\0 ", 2));
  } else {
    Put(block, 148, 8, header.checksum);
  }
  bytes_ += block;
  bytes_ += data;
  // 700 bytes of data get 324 of padding; the outer remainder makes it 0 for an exact multiple
  // such as 512.
  bytes_.append((512 - data.size() % 512) % 512, '\0');
  return *this;
}

TarBuilder& TarBuilder::File(const std::string& name, const std::string& data) {
  return Add(Header(name, '0'), data);
}

TarBuilder& TarBuilder::Directory(const std::string& name) { return Add(Header(name, '5')); }

TarBuilder& TarBuilder::Symlink(const std::string& name, const std::string& target) {
  return Add(Header(name, '2', target));
}

TarBuilder& TarBuilder::Hardlink(const std::string& name, const std::string& target) {
  return Add(Header(name, '1', target));
}

TarBuilder& TarBuilder::Pax(const std::string& records, char type) {
  return Add(Header("PaxHeaders/x", type), records);
}

std::string TarBuilder::Record(const std::string& key, const std::string& value) {
  const std::string body = " " + key + "=" + value + "\n";
  // The length counts its own digits, so it grows until it fits: path=ab has a 9-byte body, 10
  // fails as 2 + 9 is 11, and 11 holds.
  std::size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return std::to_string(length) + body;
}

// The end blocks go on a copy, so members can still be added afterwards.
std::string TarBuilder::Bytes() const { return bytes_ + std::string(1024, '\0'); }

}  // namespace testing_support
