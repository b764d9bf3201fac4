// ShellQuote as a round trip: whatever bytes a member name or directory
// holds (it cannot hold NUL), the command interpreter hands the program
// exactly those bytes as one word. Checked by the quoting rules in process
// and by a real /bin/sh running printf on the quoted word.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "shell_words.h"
#include "system/shell_quote.h"

namespace {
// Linux takes one argument word of at most 128 KiB.
constexpr std::size_t kLongestScript = 100000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzzing::AsText(data, size);
  text = text.substr(0, text.find('\0'));  // no C string holds a NUL
  const std::string quoted = installer::ShellQuote(text);

  std::size_t at = 0;
  const std::optional<std::string> word = fuzzing::ReadWord(quoted, at);
  fuzzing::Require(word.has_value() && at == quoted.size(), "the quoted text is exactly one word");
  fuzzing::Require(*word == text, "the quoted word unquotes to the text");

  const std::string script = "printf %s " + quoted;
  if (script.size() <= kLongestScript) {
    const std::optional<std::string> printed = fuzzing::RunShell(script);
    fuzzing::Require(printed.has_value(), "/bin/sh runs the quoted word");
    fuzzing::Require(*printed == text, "/bin/sh hands on the text unchanged");
  }
  return 0;
}
