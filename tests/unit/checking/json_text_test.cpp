#include "checking/json_text.h"

#include <string>

#include <gtest/gtest.h>

namespace installer::checking {
namespace {

struct Case {
  const char* what;
  std::string text;
  std::string json;
};

// Every byte string comes out as one JSON string a strict reader takes:
// nothing raw below 0x20, quote and backslash escaped, valid UTF-8 passed
// through, and each byte of an invalid sequence as \u00XX on its own (the
// bytes after it read afresh).
TEST(JsonStringTest, EscapesWhatJsonCannotCarryRaw) {
  const Case cases[] = {
      {"plain", "tools/edit", R"("tools/edit")"},
      {"empty", "", R"("")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"newline, tab, carriage return", "a\nb\tc\r", R"("a\u000ab\u0009c\u000d")"},
      {"NUL and the last control character", std::string("\0\x1f", 2), R"("\u0000\u001f")"},
      {"DEL", "\x7f", R"("\u007f")"},
      {"blank and tilde stay", " ~", R"(" ~")"},
      {"two-byte UTF-8", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"three-byte UTF-8", "\xe2\x82\xac", "\"\xe2\x82\xac\""},
      {"four-byte UTF-8", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
      {"Latin-1 byte", "caf\xe9", R"("caf\u00e9")"},
      {"lone continuation byte", "\x80x", R"("\u0080x")"},
      {"overlong slash", "\xc0\xaf", R"("\u00c0\u00af")"},
      {"overlong three-byte", "\xe0\x80\xaf", R"("\u00e0\u0080\u00af")"},
      {"surrogate", "\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},
      {"F5 never leads", "\xf5\x80\x80\x80", R"("\u00f5\u0080\u0080\u0080")"},
      {"cut short at the end", "a\xe2\x82", R"("a\u00e2\u0082")"},
      {"cut short before ASCII", "\xe2\x82z", R"("\u00e2\u0082z")"},
      {"invalid then valid", "\xff\xc3\xa9", "\"\\u00ff\xc3\xa9\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.what;
}

TEST(JsonStringTest, AppendsToWhatIsThere) {
  std::string out = "[";
  AppendJsonString(out, "x");
  EXPECT_EQ(out, "[\"x\"");
}

}  // namespace
}  // namespace installer::checking
