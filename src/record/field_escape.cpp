/*
 * Writes arbitrary bytes as one printable field and reads them back. EscapeField walks the text by
 * whole UTF-8 sequences, as measured by Utf8Length, and escapes what is no part of one;
 * UnescapeField works byte by byte and rejects the field at the first malformed escape or raw
 * control character.
 */
#include "record/field_escape.h"

#include <cstddef>

namespace installer {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 when the byte
// there begins none (overlong forms, surrogates and values above U+10FFFF
// are not valid).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;  // the range of the second byte
  if (lead < 0x80) return 1;
  // 0xc0 and 0xc1 are left out because they could only begin overlong forms.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // A second byte below 0xa0 would make an overlong form here; after 0xed, one above 0x9f would
    // make a surrogate.
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  // Must come before the checks below, which read up to length - 1 bytes past the lead.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
  return length;
}

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace

std::string EscapeField(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t length = Utf8Length(text, at);
    if (c == '\\') {
      out += "\\\\";
    } else if (length == 0 || c < 0x20 || c == 0x7f) {
      // One byte is escaped and skipped, even where a longer sequence broke off, so the byte after
      // it is judged afresh. A tab, 0x09, takes its digits from 0 and 9.
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    ++at;
  }
  return out;
}

std::optional<std::string> UnescapeField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t at = 0; at < field.size(); ++at) {
    const char c = field[at];
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (at + 1 < field.size() && field[at + 1] == '\\') {
      out += '\\';
      ++at;
      continue;
    }
    // The escape needs indexes up to at + 3: a field of three characters that starts one at 0 is
    // cut short.
    if (at + 3 >= field.size()) return std::nullopt;
    if (field[at + 1] != 'x') return std::nullopt;
    const int high = HexValue(field[at + 2]);
    const int low = HexValue(field[at + 3]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    at += 3;
  }
  return out;
}

}  // namespace installer
