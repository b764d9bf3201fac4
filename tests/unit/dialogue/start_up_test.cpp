/*
 * Checks that the program directory is the command path up to its last slash, "." without a slash,
 * and empty for "/install", where only the root precedes it.
 */
#include "dialogue/start_up.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

TEST(ProgramDirectory, UpToTheLastSlash) {
  struct Case {
    const char* command_path;
    const char* expected;
  };
  const Case cases[] = {
      {"install", "."},
      {"./install", "."},
      {"/install", ""},
      {"/mnt/cdrom/install", "/mnt/cdrom"},
      {"medium/bin/install", "medium/bin"},
      {"", "."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgramDirectory(c.command_path), c.expected) << '"' << c.command_path << '"';
}

}  // namespace
}  // namespace installer
