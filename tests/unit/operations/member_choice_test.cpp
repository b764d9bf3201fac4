/*
 * Checks how tar member names become install paths, and which members a run of toc names picks for
 * extraction. Each choice test fills a TocPaths, hands ChooseMembers the run and the members in
 * archive order, and compares one extract flag per member plus the name reported missing. The
 * flags and the chosen indices both refer back to that member list, so its order ties the
 * expectations together.
 */
#include "operations/member_choice.h"

#include <gtest/gtest.h>

#include "medium/member_path.h"
#include "support/toc_builder.h"

namespace installer {
namespace {

using testing_support::TocEntry;

TEST(InstallPathTest, WhereTarWritesAName) {
  const struct {
    std::string name;
    std::optional<std::string> path;
  } cases[] = {
      {"tools/edit", "tools/edit"},
      {"./tools//edit/", "tools/edit"},
      {"./", ""},
      {".", ""},
      {"a/./b", "a/b"},
      {"..hidden/x", "..hidden/x"},
      {"/etc/passwd", std::nullopt},
      {"a/../b", std::nullopt},
      {"..", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InstallPath(c.name), c.path) << c.name;
    // IsInstallPath holds only for a name already in the form InstallPath returns: tools/edit
    // passes, ./tools//edit/ does not, although both give tools/edit. A name without an install
    // path fails too, since nullopt never equals a string.
    EXPECT_EQ(IsInstallPath(c.name), c.path == c.name && !c.name.empty()) << c.name;
  }
}

TarMember Member(const std::string& name, char type = '0') {
  TarMember member;
  member.name = name;
  member.type = type;
  return member;
}

// The nearest entry that covers a member decides it.
TEST(MemberChoiceTest, TheNearestCoveringEntryDecides) {
  // tools/lib has no entry of its own, so tools/lib/shared falls back to tools, while
  // tools/lib/own has an entry and stays out when only tools is run.
  TocPaths toc;
  for (const char* path : {"tools", "tools/edit", "tools/view", "tools/lib/own", "data/maps"})
    toc.AddLine(TocEntry(1, 'F', 'O', "T", "02", 0, path));
  // The flags in each case follow this order, so a member added here needs a flag at the same
  // position in every case.
  const std::vector<TarMember> members = {
      Member("./tools/", '5'),   Member("tools/edit"),    Member("tools/view"),
      Member("tools/lib/", '5'), Member("tools/lib/own"), Member("tools/lib/shared"),
      Member("data/maps"),       Member("stray"),         Member("../tools/x"),
      Member("label", 'V'),      Member("/tools/abs")};
  const struct {
    std::string what;
    std::vector<std::string> run;
    std::vector<bool> extract;
    std::optional<std::string> missing;
  } cases[] = {
      {"the directory alone",
       {"tools"},
       {true, false, false, true, false, true, false, false, false, false, false},
       std::nullopt},
      {"the directory and one package",
       {"tools/", "tools/view"},
       {true, false, true, true, false, true, false, false, false, false, false},
       std::nullopt},
      {"one file",
       {"tools/edit"},
       {false, true, false, false, false, false, false, false, false, false, false},
       std::nullopt},
      {"a name the archive lacks",
       {"tools/edit", "tools/none"},
       {false, true, false, false, false, false, false, false, false, false, false},
       "tools/none"},
      {"a name /bin/tar would rewrite", {"../tools/x"}, std::vector<bool>(11, false), "../tools/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MemberChoice choice =
        ChooseMembers([&]() -> const TocPaths& { return toc; }, c.run, members);
    EXPECT_EQ(choice.extract, c.extract);
    EXPECT_EQ(choice.missing, c.missing);
    // chosen holds indices into members and paths runs parallel to it; the loop below would read
    // past an end if the sizes differed.
    ASSERT_EQ(choice.chosen.size(), choice.paths.size());
    for (std::size_t i = 0; i < choice.chosen.size(); ++i)
      EXPECT_EQ(std::string(choice.paths[i]), *InstallPath(members[choice.chosen[i]].name));
  }
}

// A directory entry whose archive holds no member of its own, only members
// that deeper entries cover: the name is there, nothing is extracted for it.
TEST(MemberChoiceTest, ANameFoundOnlyAsADirectoryAboveMembers) {
  TocPaths toc;
  for (const char* path : {"tools", "tools/edit"})
    toc.AddLine(TocEntry(1, 'F', 'O', "T", "02", 0, path));
  const MemberChoice choice =
      ChooseMembers([&]() -> const TocPaths& { return toc; }, {"tools"}, {Member("tools/edit")});
  EXPECT_EQ(choice.extract, std::vector<bool>{false});
  EXPECT_EQ(choice.missing, std::nullopt);
}

}  // namespace
}  // namespace installer
