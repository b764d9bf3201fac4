/*
 * Tests the check of a table of contents, whose lines have fixed columns, for what the installer
 * would misread. Check writes a text to a scratch file, runs the check and returns the findings
 * with the entries read. A well-formed text, kGood, must give no findings. The other test alters
 * or extends that text one way at a time and compares the whole report, so a surplus finding fails
 * as surely as a missing one.
 */
#include "checking/toc_check.h"

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "support/toc_builder.h"

namespace installer::checking {
namespace {

using testing_support::ScratchDir;
using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

struct Checked {
  std::string report;
  std::vector<CheckedEntry> entries;
};

// Runs the check on a file holding the given text. It also ties the two outputs of the report
// together: each finding is one line and counts as one problem, so the newlines in the text must
// equal problems().
Checked Check(const std::string& toc) {
  ScratchDir dir;
  dir.Write("01.toc", toc);
  std::ostringstream out;
  Report report(out);
  auto entries = CheckTableOfContents(dir / "01.toc", "01.toc", report);
  // Even a malformed table of contents must yield entries, because the cases below go through here
  // too.
  EXPECT_TRUE(entries.has_value());
  const std::string findings = out.str();
  EXPECT_EQ(report.problems(),
            static_cast<std::size_t>(std::count(findings.begin(), findings.end(), '\n')));
  // Falls back to an empty list, so that a missing result fails the expectation above without the
  // optional being read.
  return {findings, entries ? *entries : std::vector<CheckedEntry>{}};
}

const std::string kGood = TocTitle("T") + TocHeader(1, 'A', "Base") +
                          TocEntry(1, 'D', 'R', "Directory", "02", 0, "tools") +
                          TocEntry(1, 'F', 'O', "Editor", "02", 10, "tools/edit") +
                          TocEntry(1, 'F', 'O', "Editor", "03", 20, "tools/edit.hlp") +
                          TocEntry(1, 'F', '*', "Editor", "03", 20, "tools/more") +
                          TocHeader(2, ' ', "Data") +
                          TocEntry(2, 'F', 'O', "Maps", "03", 5, "data/maps");

TEST(TocCheckTest, WellFormedTableOfContentsPassesClean) {
  const Checked c = Check(kGood);
  EXPECT_EQ(c.report, "");
  // The title and the two module headers give no entries, which leaves five of the eight lines.
  ASSERT_EQ(c.entries.size(), 5u);
  EXPECT_EQ(c.entries[1].line, 4u);
  EXPECT_EQ(c.entries[1].volume, "02");
  EXPECT_EQ(c.entries[1].size, 10u);
  EXPECT_EQ(c.entries[1].members, (std::vector<std::string>{"tools/edit"}));
}

// Each kind of line the installer would misread, appended to (or put into)
// a well-formed table of contents, gives one finding on its line.
TEST(TocCheckTest, EveryMisreadLineIsNamed) {
  // A valid line that the cases cut short or overwrite; columns count from 0, so they serve
  // directly as string offsets.
  const std::string entry = TocEntry(2, 'F', 'O', "Coast", "03", 7, "data/coast");
  std::string long_size = TocEntry(2, 'F', 'O', "Coast", "03", 7, "9coast");
  // Twelve digits fill the size field, columns 68 to 79, and leave no blank before the path. The
  // number then runs on into the 9 of "9coast" and reads as 1234567890129.
  long_size.replace(68, 12, "123456789012");
  std::string no_size = entry;
  // The blanks are as wide as the field, so the path stays at column 80 and the size is the one
  // thing at fault.
  no_size.replace(68, 12, "            ");
  // Cutting the entry at 70 characters stops inside the size field, after the volume; cutting at
  // 40 stops before the volume, which gives a different finding. In the NUL case, nine characters
  // and the NUL replace the first ten of the entry, so the later columns keep their places.
  const struct Case {
    std::string toc;
    // Some cases give two findings for one line. A 440-character path makes a line of 520
    // characters: the first read takes 511, and the nine left over form a second line with no
    // module number. "100" reads as module 10, which also leaves module 03 missing.
    std::string finding;
  } cases[] = {
      {kGood + entry.substr(0, 70) + "\n",
       "01.toc:9: the line ends before its path at column 80\n"},
      {kGood + entry.substr(0, 40) + "\n",
       "01.toc:9: the line ends before its archive volume (columns 65-66)\n"},
      {kGood + long_size,
       "01.toc:9: the size does not end before column 80: the installer reads "
       "1234567890129, the path's first digits included\n"},
      {kGood + no_size, "01.toc:9: the size field (columns 68-79) holds no number\n"},
      {kGood + TocEntry(2, 'F', 'O', "Two", "03", 7, "a b"),
       "01.toc:9: the path holds a blank or tab: loading extracts each word, verification "
       "and removal take the first alone\n"},
      {kGood + TocEntry(2, 'F', 'O', "Lead", "03", 7, " a"),
       "01.toc:9: the path does not start at column 80: verification and removal read an "
       "empty path\n"},
      {kGood + TocEntry(2, 'F', 'R', "Req", "03", 7, "a b"),
       "01.toc:9: a required line with several paths: the installer reads a required "
       "package as a single line; give each path its own line\n"},
      {kGood + TocEntry(2, 'F', 'O', "Up", "03", 7, "../etc/passwd"),
       "01.toc:9: the path '../etc/passwd' has a '..' component\n"},
      {kGood + TocEntry(2, 'F', 'O', "Abs", "03", 7, "/etc/passwd"),
       "01.toc:9: the path '/etc/passwd' is absolute\n"},
      {kGood + TocEntry(2, 'F', 'O', "CR", "03", 7, "a\r"),
       "01.toc:9: the path holds a control character\n"},
      {kGood + TocEntry(2, 'L', 'O', "Kind", "03", 7, "a"),
       "01.toc:9: entry kind 'L' is neither F nor D: verification takes it as a file, "
       "removal as a directory\n"},
      {kGood + TocEntry(2, 'F', 'X', "Flag", "03", 7, "a"),
       "01.toc:9: package flag 'X' is none of O, R and *: the line is never taken when "
       "packages are chosen by number\n"},
      {kGood + TocHeader(2, ' ', "Again"),
       "01.toc:9: a second module header for module 02: the installer shows the first "
       "one's title only\n"},
      {kGood + "\n", "01.toc:9: an empty line: it belongs to no module\n"},
      {kGood + TocEntry(0, 'F', 'O', "Zero", "03", 7, "a"),
       "01.toc:9: columns 0-1 hold no module number from 01 to 99: the line belongs to no "
       "module the installer asks about\n"},
      {kGood + "100 *   Hundredth\n",
       "01.toc:9: a module number of three digits: at most 99 modules; the installer "
       "reads it as module 10\n"
       "01.toc:9: module 10 is never asked about: the table of contents has no module 03\n"},
      {kGood + TocHeader(4, 'A', "Four") + TocEntry(4, 'F', 'O', "X", "03", 7, "x"),
       "01.toc:9: module 04 is never asked about: the table of contents has no module 03\n"},
      {kGood + TocEntry(3, 'F', 'O', "X", "03", 7, "x"),
       "01.toc:9: the first line of module 03 is not its module header: the installer "
       "takes it as one\n"},
      {kGood + TocHeader(3, 'A', "C") + TocEntry(3, 'F', '*', "X", "03", 7, "x"),
       "01.toc:10: a continuation line with no optional package line above it in module "
       "03: it is never listed and is taken with the required lines\n"},
      {kGood + TocEntry(2, 'F', 'R', "R", "03", 7, "r") + TocEntry(2, 'F', '*', "S", "03", 7, "s"),
       "01.toc:10: a continuation line below a required line: taken as required, yet "
       "removal deletes it\n"},
      {kGood + TocEntry(2, 'F', 'R', "R", "03", 7, "r") + TocEntry(2, 'F', 'R', "R", "03", 7, "s"),
       "01.toc:10: a required line with the title of the required line above: the "
       "installer reads it as a continuation line, which removal deletes; give it a title "
       "of its own\n"},
      {kGood + TocEntry(2, 'F', 'O', "Long", "03", 7, std::string(440, 'p')),
       "01.toc:9: longer than 511 characters with its newline: the installer reads it as "
       "2 lines\n"
       "01.toc:9: columns 0-1 hold no module number from 01 to 99: the line belongs to no "
       "module the installer asks about\n"},
      {kGood + entry.substr(0, entry.size() - 1),
       "01.toc:9: the last line does not end with a newline\n"},
      {kGood + std::string("02 F O Nu") + '\0' + entry.substr(10),
       "01.toc:9: holds a NUL byte: the installer cuts the line there\n"},
  };
  // Each case is checked in a scratch directory of its own, and a failure prints the table of
  // contents that caused it.
  for (const Case& c : cases) EXPECT_EQ(Check(c.toc).report, c.finding) << c.toc;
}

}  // namespace
}  // namespace installer::checking
