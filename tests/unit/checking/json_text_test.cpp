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

// Every byte string comes out as one JSON string: nothing raw below 0x20,
// quote and backslash escaped, valid UTF-8 passed through, and each byte of
// an invalid sequence as the surrogate \udcXX on its own (the bytes after it
// read afresh), which no valid UTF-8 text gives.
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
      {"Latin-1 byte", "caf\xe9", R"("caf\udce9")"},
      {"lone continuation byte", "\x80x", R"("\udc80x")"},
      {"overlong slash", "\xc0\xaf", R"("\udcc0\udcaf")"},
      {"overlong three-byte", "\xe0\x80\xaf", R"("\udce0\udc80\udcaf")"},
      {"surrogate", "\xed\xa0\x80", R"("\udced\udca0\udc80")"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},
      {"F5 never leads", "\xf5\x80\x80\x80", R"("\udcf5\udc80\udc80\udc80")"},
      {"cut short at the end", "a\xe2\x82", R"("a\udce2\udc82")"},
      {"cut short before ASCII", "\xe2\x82z", R"("\udce2\udc82z")"},
      {"invalid then valid", "\xff\xc3\xa9", "\"\\udcff\xc3\xa9\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.what;
}

// A byte name and the valid UTF-8 name of the character with that byte's
// value stay two strings.
TEST(JsonStringTest, NoTwoByteStringsGiveOneJsonString) {
  EXPECT_EQ(JsonString("c\xff" "d"), R"("c\udcffd")");
  EXPECT_EQ(JsonString("c\xc3\xbf" "d"), "\"c\xc3\xbf" "d\"");
  EXPECT_EQ(JsonString("c\\udcff" "d"), R"("c\\udcffd")");
}

TEST(JsonStringTest, AppendsToWhatIsThere) {
  std::string out = "[";
  AppendJsonString(out, "x");
  EXPECT_EQ(out, "[\"x\"");
}

}  // namespace
}  // namespace installer::checking
