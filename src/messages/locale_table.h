#pragma once
// The locale names whose language code is not their first two characters.

#include <optional>
#include <string>
#include <string_view>

namespace installer {

// The language code the locale table gives for `locale_name`: the first of
// its rows that matches decides. Most rows test a lower-case copy of the
// name; "Zh_TW", "Ja_JP" and "ja_JP.PCK" match only in exactly that form.
// nullopt when no row matches (the caller's code then stands).
std::optional<std::string> LocaleLanguageCode(std::string_view locale_name);

}  // namespace installer
