#pragma once
// Text as a JSON string, for reports that programs read: quote and
// backslash escaped, control characters as \uXXXX, valid UTF-8 kept as it
// is, and each byte that is not part of valid UTF-8 as \u00XX of the byte
// (file names need not be UTF-8; the reader still gets every byte's value).

#include <string>
#include <string_view>

namespace installer::checking {

// Appends `text` to `out` as a JSON string, its quotes included.
void AppendJsonString(std::string& out, std::string_view text);

// `text` as a JSON string, its quotes included.
std::string JsonString(std::string_view text);

}  // namespace installer::checking
