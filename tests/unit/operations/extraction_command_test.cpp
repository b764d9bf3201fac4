/*
 * Checks how a selection turns into the shell command that unpacks an archive. Names are cut out
 * of table of contents lines and thinned of those already covered, the medium is probed for the
 * way its archives are named, and the outcome becomes a quoted shell word. That word goes into a
 * tar command, either with the names as arguments, up to a length limit, or with a file that lists
 * them. Commands are compared as text and never run here.
 */
#include "operations/extraction_command.h"

#include <gtest/gtest.h>

#include "medium/member_names.h"
#include "support/scratch.h"
#include "support/toc_builder.h"

namespace installer {
namespace {

using testing_support::TocEntry;

TEST(MemberNamesTest, MemberTextSplitAtBlanksAndTabs) {
  const std::string base = TocEntry(1, 'F', 'O', "Tools", "02", 10, "");
  ASSERT_EQ(base.size(), 81u);  // 80 columns and the newline
  // Drops the newline, so that each case can put its member text straight after the 80 fixed
  // columns. A line cut at 67 columns never reaches that text and yields no names.
  const std::string line = base.substr(0, 80);
  const struct {
    std::string line;
    std::vector<std::string> names;
  } cases[] = {
      {line + "tools/edit\n", {"tools/edit"}},
      {line + "tools/edit   \n", {"tools/edit"}},
      {line + "tools/edit tools/view\tdoc\n", {"tools/edit", "tools/view", "doc"}},
      {line + "last-line-without-newline", {"last-line-without-newline"}},
      {line + "\n", {}},
      {line.substr(0, 67) + "\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(MemberNames(c.line), c.names) << c.line;
}

// Only earlier names count, and they cover whole path components. "tools" drops "tools/edit" and
// its own repeat but not "toolsx"; "doc/" covers "doc" despite the slash; "data" comes after
// "data/maps", so both stay, while "data/maps/x" goes.
TEST(MemberListTest, LeavesOutNamesThatAnEarlierNameCovers) {
  MemberList list;
  for (const char* name : {"tools", "tools/edit", "tools", "toolsx", "tools/a/b", "doc/", "doc",
                           "doc/man/x", "data/maps", "data", "data/maps/x"})
    list.Add(name);
  EXPECT_EQ(list.names(),
            (std::vector<std::string>{"tools", "toolsx", "doc/", "data/maps", "data"}));
}

// A probe index of -1 means a plain archive, whose suffix follows the name variant; 0 to 2 pick a
// compressed ending, and the variant then adds nothing. The suffix stands outside the quotes, so
// its semicolon needs a backslash.
TEST(ArchiveWordTest, PlainSuffixOrCompressedEnding) {
  const struct {
    int probe_index;
    int name_variant_index;
    std::string word;
  } cases[] = {
      {-1, 0, "'/cdrom'/'03'.tar"},     {-1, 1, "'/cdrom'/'03'.tar\\;1"},
      {-1, 2, "'/cdrom'/'03'.tar-1"},   {-1, 3, "'/cdrom'/'03'.TAR"},
      {-1, 4, "'/cdrom'/'03'.TAR\\;1"}, {-1, 5, "'/cdrom'/'03'.TAR-1"},
      {0, 4, "'/cdrom'/'03'tar.z"},     {1, 4, "'/cdrom'/'03'tar.Z"},
      {2, 0, "'/cdrom'/'03'TAR.Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArchiveWord({c.probe_index, c.name_variant_index}, "/cdrom", "03"), c.word)
        << c.probe_index << " " << c.name_variant_index;
  }
  // A quote inside a quoted word has to close it, stand escaped, and open it again.
  EXPECT_EQ(ArchiveWord({-1, 0}, "/my cd's", "0;"), "'/my cd'\\''s'/'0;'.tar");
}

// The files appear in reverse order of preference, so each new one must displace the answer before
// it: 2, then 1, then 0.
TEST(DetectArchiveNamingTest, FirstProbeNameThatOpensDecides) {
  testing_support::ScratchDir medium;
  EXPECT_EQ(DetectArchiveNaming(medium.path(), 3).probe_index, -1);
  EXPECT_EQ(DetectArchiveNaming(medium.path(), 3).name_variant_index, 3);
  medium.Write("03tar.z", "x");  // only volume 02 is probed
  EXPECT_EQ(DetectArchiveNaming(medium.path(), 0).probe_index, -1);
  medium.Write("02TAR.Z", "x");
  EXPECT_EQ(DetectArchiveNaming(medium.path(), 0).probe_index, 2);
  medium.Write("02tar.Z", "x");
  EXPECT_EQ(DetectArchiveNaming(medium.path(), 0).probe_index, 1);
  medium.Write("02tar.z", "x");
  EXPECT_EQ(DetectArchiveNaming(medium.path(), 0).probe_index, 0);
}

// A disc without Rock Ridge names shows 01.TOC;1 and 02TAR.Z;1: after the
// three plain probe names, the same names with the ending of the table of
// contents' name, and the command then names that file.
TEST(DetectArchiveNamingTest, VersionedCompressedNamesAfterThePlainOnes) {
  // All plain names are tried before any with an ending, which is why 02TAR.Z (index 2) beats
  // 02tar.z;1 (index 0) in the fourth case.
  const struct {
    std::vector<std::string> files;
    int name_variant_index;
    int probe_index;
    std::string word;  // of volume 03
  } cases[] = {
      {{"02TAR.Z;1"}, 4, 2, "'/m'/'03'TAR.Z\\;1"},
      {{"02tar.z;1", "02TAR.Z;1"}, 1, 0, "'/m'/'03'tar.z\\;1"},
      {{"02tar.Z-1"}, 5, 1, "'/m'/'03'tar.Z-1"},
      {{"02TAR.Z", "02tar.z;1"}, 4, 2, "'/m'/'03'TAR.Z"},  // the plain name first
      {{"02TAR.Z;1"}, 3, -1, "'/m'/'03'.TAR"},             // 01.TOC has no ending
      {{"02TAR.Z-1"}, 4, -1, "'/m'/'03'.TAR\\;1"},         // not the ending found
  };
  for (const auto& c : cases) {
    testing_support::ScratchDir medium;
    for (const std::string& file : c.files) medium.Write(file, "x");
    const ArchiveNaming naming = DetectArchiveNaming(medium.path(), c.name_variant_index);
    EXPECT_EQ(naming.probe_index, c.probe_index) << c.files[0];
    EXPECT_EQ(ArchiveWord(naming, "/m", "03"), c.word) << c.files[0];
  }
}

TEST(ExtractionCommandTest, EachFormWithTheNamesAfterDoubleDash) {
  const std::vector<std::string> members{"tools", "-x"};
  EXPECT_EQ(*ExtractionCommand({-1, 0}, "/cdrom", "02", members, false),
            "/bin/tar xf '/cdrom'/'02'.tar --no-unquote -- 'tools' '-x'");
  EXPECT_EQ(*ExtractionCommand({-1, 1}, "/cdrom", "02", members, true),
            "/bin/tar xvf '/cdrom'/'02'.tar\\;1 --no-unquote -- 'tools' '-x'");
  // A pipeline reports only its last command's status, so gunzip's goes through descriptor 3 into
  // s and is tested after tar's own. Descriptor 4 keeps the real standard output for tar's
  // listing, which would otherwise land in s.
  EXPECT_EQ(*ExtractionCommand({0, 0}, "/cdrom", "02", members, true),
            "exec 4>&1; s=$( { { gunzip -c < '/cdrom'/'02'tar.z; echo $? >&3; } | "
            "/bin/tar xvf - --no-unquote -- 'tools' '-x' >&4; } 3>&1 ) && [ \"$s\" = 0 ]");
}

TEST(ExtractionCommandTest, TextLongerThanTheLimitIsRefused) {
  // Both forms, plain and compressed: a command exactly at the limit passes, and one character
  // less room gives no command.
  for (const int probe : {-1, 1}) {
    const std::vector<std::string> members{"short", std::string(200, 'a')};
    const std::string command = *ExtractionCommand({probe, 0}, "/cdrom", "02", members, false);
    EXPECT_EQ(ExtractionCommand({probe, 0}, "/cdrom", "02", members, false, command.size()),
              command);
    EXPECT_FALSE(ExtractionCommand({probe, 0}, "/cdrom", "02", members, false, command.size() - 1));
  }
  // The default limit: a buffer of 51,200 bytes with its terminator.
  std::vector<std::string> members;
  std::size_t length = std::string("/bin/tar xf '/cdrom'/'02'.tar --no-unquote --").size();
  // The fixed part takes 45 characters, and 3,934 names of 13 bring it to 51,187; another would
  // make 51,200, one too many. Counting from 100000 keeps each number at six digits.
  while (length + 13 <= kCommandLimit) {
    members.push_back("file" + std::to_string(100000 + members.size()));
    length += 13;  // blank, quotes and ten characters
  }
  // Fills the 12 characters left: a blank, two quotes and nine letters.
  if (length < kCommandLimit) members.push_back(std::string(kCommandLimit - length - 3, 'x'));
  EXPECT_EQ(ExtractionCommand({-1, 0}, "/cdrom", "02", members, false)->size(), 51199u);
  members.back() += 'x';
  EXPECT_FALSE(ExtractionCommand({-1, 0}, "/cdrom", "02", members, false));
}

// The command's length does not grow with the number of names, as they stay in the file. They are
// separated by NUL bytes and taken literally, so a leading dash makes no option.
TEST(NameListCommandTest, EachFormReadsTheListVerbatim) {
  EXPECT_EQ(NameListCommand({-1, 0}, "/cdrom", "02", "/tmp/plx1/names", false),
            "/bin/tar xf '/cdrom'/'02'.tar --null --verbatim-files-from --no-unquote "
            "-T '/tmp/plx1/names'");
  EXPECT_EQ(NameListCommand({2, 0}, "/cdrom", "02", "/tmp/it's/names", true),
            "exec 4>&1; s=$( { { gunzip -c < '/cdrom'/'02'TAR.Z; echo $? >&3; } | "
            "/bin/tar xvf - --null --verbatim-files-from --no-unquote "
            "-T '/tmp/it'\\''s/names' >&4; } 3>&1 ) && [ \"$s\" = 0 ]");
}

}  // namespace
}  // namespace installer
