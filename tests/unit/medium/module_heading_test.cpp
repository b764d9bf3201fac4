/*
 * Checks how a module's heading is looked up by its two-digit key in a table of contents that each
 * test writes, or leaves out, in a scratch directory. A lookup has three outcomes here: a title
 * taken from the module's lines, the key standing in for a module that has no line, and no heading
 * at all when the file cannot be opened.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "medium/module_headers.h"
#include "support/scratch.h"
#include "support/toc_builder.h"

namespace installer {
namespace {

using testing_support::ScratchDir;
using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

TEST(ModuleHeadingTest, TitleFromTheHeaderOrTheModuleNumberInItsPlace) {
  ScratchDir medium;
  medium.Write("01.toc", TocTitle("Distribution") + TocHeader(1, 'A', "Base tools") +
                             TocEntry(1, 'F', 'O', "Editor", "02", 0, "tools/edit") +
                             TocHeader(2, ' ', "") + "03 * A Last, no newline");
  ModuleHeaders headers(medium / "01.toc");
  // Module 02 has a header whose title is blank, so it counts as found with an empty title. Module
  // 07 has no line, so its own key comes back as the title and found is false.
  const struct {
    std::string key;
    std::string title;
    bool found;
  } cases[] = {
      {"01", "Base tools", true},
      {"02", "", true},
      {"03", "Last, no newline", true},
      {"07", "07", false},  // not the last line of the file
  };
  for (const auto& c : cases) {
    const std::optional<ModuleHeading> heading = headers.Heading(c.key);
    ASSERT_TRUE(heading) << c.key;
    EXPECT_EQ(heading->title, c.title) << c.key;
    EXPECT_EQ(heading->found, c.found) << c.key;
  }
}

TEST(ModuleHeadingTest, UnreadableTableOfContents) {
  ScratchDir medium;
  ModuleHeaders headers(medium / "01.toc");
  // Cleared after the constructor has run, so the ENOENT below must be set by the Heading call
  // itself.
  errno = 0;
  EXPECT_FALSE(headers.Heading("01"));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace installer
