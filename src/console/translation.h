#pragma once
// Message translation files: finding, reading and confirming the user's
// language, and falling back to English.

#include <string>

namespace installer {

class Console;

// Settles the active table of the console's catalogue for `language_code`
// (two characters; may be rewritten by the locale table), looking in
// `directory` (and, on the first call, in the fixed places), and asks the
// user to confirm that the text is legible. Afterwards MessagesLoaded is 0
// (English) or 1 (translation in effect).
void LoadMessages(Console& console, std::string& language_code, const std::string& directory,
                  const std::string& locale_name);

// Releases the translated texts; nothing happens while English is active.
void UnloadMessages(Console& console);

}  // namespace installer
