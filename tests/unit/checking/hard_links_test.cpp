// Hard-link members that a package cannot make when it loads alone.
#include "checking/hard_links.h"

#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace installer::checking {
namespace {

// One archive member of a case, in archive order; the order matters, because a link can only be
// made to a member that came earlier.
struct Step {
  const char* name;
  const char* hardlink;  // nullptr: a regular file
  int entry;             // index into the entries; -1: no entry brings it
};

TEST(HardLinksTest, LinksToMembersThatDoNotLoadWithThem) {
  // Module 01: a required line (3), package 4 of two lines, package 6.
  // Module 02: package 7.
  std::vector<CheckedEntry> entries(5);
  // The package number is also the line of 01.toc that a finding prints: package 4 appears as
  // "01.toc:4". The required entry serves links from other packages of module 1, such as entry 3,
  // but not from entry 4, which is in module 2.
  entries[0].module = 1, entries[0].package = 3, entries[0].required = true;
  entries[1].module = 1, entries[1].package = 4;
  // Shares package 4 with the entry before it, so a link from this entry to a member of entry 1
  // stays within one package and gives no finding.
  entries[2].module = 1, entries[2].package = 4;
  entries[3].module = 1, entries[3].package = 6;
  entries[4].module = 2, entries[4].package = 7;
  const struct {
    const char* name;
    std::vector<Step> members;
    std::string findings;
  } cases[] = {
      {"same package", {{"a", nullptr, 1}, {"b", "a", 2}}, ""},
      {"a required line of the module", {{"r", nullptr, 0}, {"b", "r", 3}}, ""},
      {"another package",
       {{"a", nullptr, 1}, {"b", "a", 3}},
       "02.tar: member b: a hard link to a, which another package (01.toc:4) brings: the "
       "package of 01.toc:6 cannot load alone\n"},
      {"another module's required line",
       {{"r", nullptr, 0}, {"b", "r", 4}},
       "02.tar: member b: a hard link to r, which another package (01.toc:3) brings: the "
       "package of 01.toc:7 cannot load alone\n"},
      {"a member no entry names",
       {{"x", nullptr, -1}, {"b", "x", 1}},
       "02.tar: member b: a hard link to x, which no entry names: loading cannot make it\n"},
      {"a later member",
       {{"b", "a", 1}, {"a", nullptr, 1}},
       "02.tar: member b: a hard link to a, which no earlier member of the archive is: the "
       "extractor cannot make it\n"},
      {"a loop",
       {{"a", "b", 1}, {"b", "a", 1}},
       "02.tar: member a: a hard link to b in a loop of hard links (a -> b -> a): the extractor "
       "cannot make it\n"},
      {"itself",
       {{"a", "a", 1}},
       "02.tar: member a: a hard link to a in a loop of hard links (a -> a): the extractor "
       "cannot make it\n"},
  };
  const std::string toc = "01.toc";
  for (const auto& c : cases) {
    // A new stream and report for each case, so that no finding carries over into the next
    // comparison.
    std::ostringstream out;
    Report report(out);
    HardLinks links("02.tar", toc, report);
    for (const Step& step : c.members) {
      Member member;
      member.name = step.name;
      // A hard link is given type 0 and the name it links to, a regular file S_IFREG and an empty
      // link name.
      member.type = step.hardlink != nullptr ? 0 : S_IFREG;
      member.hardlink = step.hardlink != nullptr ? step.hardlink : "";
      // A null entry stands for a member that no entry names, as "x" in the fifth case.
      links.Add(member, step.entry >= 0 ? &entries[static_cast<std::size_t>(step.entry)] : nullptr);
    }
    // The output is read only after Finish. When "b" links to a name not seen yet, only the
    // members after it can tell a later member from a loop such as a -> b -> a.
    links.Finish();
    EXPECT_EQ(out.str(), c.findings) << c.name;
  }
}

}  // namespace
}  // namespace installer::checking
