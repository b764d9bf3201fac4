/*
 * Checks shell quoting against exact expected strings, then by letting a real shell write each
 * quoted text to a file and reading it back.
 */
#include "system/shell_quote.h"

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "system/command_runner.h"

namespace installer {
namespace {

TEST(ShellQuoteTest, EnclosesInSingleQuotesAndEscapesQuotes) {
  const struct {
    // An inner quote closes the quoted run, adds \' and reopens it, so it's becomes 'it'\''s'.
    // Empty text still needs '' or the word would vanish from the command.
    std::string text;
    std::string quoted;
  } cases[] = {
      {"", "''"},
      {"tools/edit", "'tools/edit'"},
      {"it's", "'it'\\''s'"},
      {"''", "''\\'''\\'''"},
      {"a b;c", "'a b;c'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellQuote(c.text), c.quoted) << c.text;
}

// What matters is what the interpreter makes of the word: the text again.
TEST(ShellQuoteTest, InterpreterHandsTheTextOnUnchanged) {
  testing_support::ScratchDir scratch;
  PosixCommandRunner runner;
  const std::string texts[] = {
      "plain",    "two words", "semi;colon", "it's",        "$HOME",
      "$(false)", "`id`",      "star*",      "back\\slash", "new\nline",
      "-n",       "'",         "\"double\"", "a|b&c>d<e",   "\t~tab",
  };
  for (const std::string& text : texts) {
    const std::string out = scratch / "out";
    // The %s format adds no newline and keeps -n or a backslash from being read as printf syntax,
    // so the file must equal the text exactly.
    ASSERT_EQ(runner.RunShell("printf '%s' " + ShellQuote(text) + " > " + ShellQuote(out)), 0)
        << text;
    EXPECT_EQ(testing_support::ReadFile(out), text);
  }
}

}  // namespace
}  // namespace installer
