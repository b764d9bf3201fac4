#pragma once
// A name or title as one field of a tab-separated line, so that any bytes
// survive a round trip and standard tools still split the line at its
// tabs: a backslash is written "\\"; a control character (tab and newline
// among them, and DEL) and each byte that is not part of valid UTF-8 is
// written "\xHH" (two lower-case hexadecimal digits); everything else, all
// valid UTF-8 included, is kept as it is.

#include <optional>
#include <string>
#include <string_view>

namespace installer {

// `text` escaped as above.
std::string EscapeField(std::string_view text);

// The bytes that `field` escapes; nullopt when `field` holds a backslash
// that begins neither "\\" nor "\x" with two hexadecimal digits, or holds a
// control character itself (a tab, a newline, ...).
std::optional<std::string> UnescapeField(std::string_view field);

}  // namespace installer
