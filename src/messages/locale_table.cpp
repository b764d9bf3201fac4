/*
 * Maps a locale name to a language code by trying the table's rows in order and returning the code
 * of the first match. The name is lowered once, and each row chooses whether it is compared with
 * that copy or with the name as given.
 */
#include "messages/locale_table.h"

#include <array>
#include <cctype>

namespace installer {

namespace {

enum class Test { kEquals, kBeginsWith, kContains };

struct LocaleRow {
  Test test;
  std::string_view pattern;
  // This separates "Zh_TW", which gives "b5", from "zh_TW", which misses that row and gives "tw"
  // through the lower-case prefix "zh_tw".
  bool exact_case;  // tested on the name as given, not on a lower-case copy
  std::string_view code;
};

// Row order matters: "zh_tw.big5" is "b5" because the big5 row comes first.
constexpr std::array<LocaleRow, 11> kLocaleTable = {{
    {Test::kEquals, "zh", false, "zh"},
    {Test::kBeginsWith, "zh_cn", false, "zh"},
    {Test::kEquals, "zh_hk.dechanzi", false, "zh"},
    {Test::kContains, "big5", false, "b5"},
    {Test::kEquals, "Zh_TW", true, "b5"},
    {Test::kBeginsWith, "zh_tw", false, "tw"},
    {Test::kBeginsWith, "zh_hk", false, "tw"},
    {Test::kEquals, "japanese", false, "jp"},
    {Test::kContains, "sjis", false, "jp"},
    {Test::kEquals, "Ja_JP", true, "jp"},
    {Test::kEquals, "ja_JP.PCK", true, "jp"},
}};

bool Matches(const LocaleRow& row, std::string_view name) {
  switch (row.test) {
    case Test::kEquals:
      return name == row.pattern;
    case Test::kBeginsWith:
      return name.starts_with(row.pattern);
    case Test::kContains:
      return name.find(row.pattern) != std::string_view::npos;
  }
  return false;
}

}  // namespace

std::optional<std::string> LocaleLanguageCode(std::string_view locale_name) {
  std::string lowered(locale_name);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const LocaleRow& row : kLocaleTable)
    if (Matches(row, row.exact_case ? locale_name : std::string_view(lowered)))
      return std::string(row.code);
  return std::nullopt;
}

}  // namespace installer
