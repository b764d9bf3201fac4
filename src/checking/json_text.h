#pragma once
// Text as a JSON string, for reports that programs read: quote and
// backslash escaped, control characters as \u00XX, valid UTF-8 kept as it
// is, and each byte that is not part of valid UTF-8 (0x80 to 0xFF) as the
// lone low surrogate U+DC00 plus the byte, \udc80 to \udcff: the
// "surrogateescape" form of Python's os.fsdecode. File names need not be
// UTF-8; the form loses no byte, and no two byte strings give one JSON
// string, since valid UTF-8 never holds a surrogate. A reader gets the
// bytes back with Python's s.encode("utf-8", "surrogateescape").

#include <string>
#include <string_view>

namespace installer::checking {

// Appends `text` to `out` as a JSON string, its quotes included.
void AppendJsonString(std::string& out, std::string_view text);

// `text` as a JSON string, its quotes included.
std::string JsonString(std::string_view text);

}  // namespace installer::checking
