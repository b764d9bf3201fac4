/*
 * Walks the name from left to right and settles each position in one of three ways: a fixed C
 * escape, a single ASCII byte, or a multibyte character decoded by the current locale. The result
 * therefore depends on the locale in force at the call. RunTAR prints the names of loaded members
 * through it.
 */
#include "operations/listing_name.h"

#include <cwchar>
#include <cwctype>

namespace installer {

namespace {

// The byte is unsigned so that the first digit stays between 0 and 3. For 0xC3 (195) the digits
// are 3, 0 and 3, which gives \303.
void Octal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string ListingName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::mbstate_t state{};
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    const char* escape = nullptr;
    switch (byte) {
      case '\\': escape = "\\\\"; break;
      case '\a': escape = "\\a"; break;
      case '\b': escape = "\\b"; break;
      case '\f': escape = "\\f"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '\t': escape = "\\t"; break;
      case '\v': escape = "\\v"; break;
      default: break;
    }
    if (escape != nullptr) {
      out += escape;
      ++i;
      continue;
    }
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7f)
        Octal(out, byte);
      else
        out += static_cast<char>(byte);
      ++i;
      continue;
    }
    // A character of several bytes is written as it is when the locale
    // prints it; a byte that starts none is escaped alone.
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, name.data() + i, name.size() - i, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) ||
        length == 0 || !std::iswprint(static_cast<wint_t>(wide))) {
      // A failed or cut-off conversion leaves the state unfit for the next character, so decoding
      // starts afresh one byte further on.
      state = std::mbstate_t{};
      Octal(out, byte);
      ++i;
      continue;
    }
    out.append(name.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace installer
