#include "checking/json_text.h"

#include <cstddef>

namespace installer::checking {

namespace {

// The length of the valid UTF-8 sequence at the start of `text` (shortest
// form, no surrogate, at most U+10FFFF), or 0 when it starts with none.
std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;   // the bounds of the second byte
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // shorter forms
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // shorter forms
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

// A control character as \u00XX; a byte that is not part of valid UTF-8
// (never below 0x80) as \udcXX, the surrogate that stands for it.
void AppendEscapedByte(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += byte < 0x80 ? "\\u00" : "\\udc";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = Utf8Length(text);
    if (lead == '"' || lead == '\\') {
      out += '\\';
      out += text.front();
    } else if (length == 0 || lead < 0x20 || lead == 0x7F) {
      AppendEscapedByte(out, lead);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length - 1);
    }
    text.remove_prefix(1);
  }
  out += '"';
}

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

}  // namespace installer::checking
