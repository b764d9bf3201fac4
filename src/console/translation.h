#pragma once
// Message translation files: finding, reading and confirming the user's
// language, and falling back to English.

#include <string>
#include <string_view>

namespace installer {

class Console;

// Decides whether a translation file that was found may be used, from its
// whole content as read: the very bytes that are then loaded.
class TranslationGate {
 public:
  virtual ~TranslationGate() = default;
  // Why the file at `path`, holding `text`, may not be used; empty when it
  // may.
  virtual std::string Refusal(const std::string& path, std::string_view text) = 0;
};

// Settles the active table of the console's catalogue for `language_code`
// (two characters; may be rewritten by the locale table), looking in
// `directory` (and, on the first call, in the fixed places), and asks the
// user to confirm that the text is legible. Afterwards MessagesLoaded is 0
// (English) or 1 (translation in effect). A file that `gate` (when given)
// refuses is named on the error stream with the reason, and the run ends
// through exite(1) before anything of it is shown.
void LoadMessages(Console& console, std::string& language_code, const std::string& directory,
                  const std::string& locale_name, TranslationGate* gate = nullptr);

// Releases the translated texts; nothing happens while English is active.
void UnloadMessages(Console& console);

}  // namespace installer
