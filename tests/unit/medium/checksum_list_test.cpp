/*
 * Checks the reading, writing and searching of checksum lists in the format of sha256sum.
 * ParseChecksumLine sorts one line into checksum, ignored or malformed; ChecksumList keeps the
 * good lines with their line numbers and looks up a file name, and LoadChecksumList fills such a
 * list from a whole file and reports the malformed lines by number. A list that does not exist is
 * kept apart from one that cannot be read.
 */
#include "medium/checksum_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scratch.h"

namespace installer {
namespace {

using testing_support::ScratchDir;

const std::string kSum = "98ea6e4f216f2fb4b69fff9b3a44842c38686ca685f3f55dc48c5d3fb1107be4";
const std::string kUpper = "98EA6E4F216F2FB4B69FFF9B3A44842C38686CA685F3F55DC48C5D3FB1107BE4";

// Every line form sha256sum -c takes, and lines it reports as improperly
// formatted.
TEST(ChecksumListTest, ReadsTheLinesSha256sumReads) {
  using Kind = ChecksumLine::Kind;
  struct Case {
    std::string line;
    Kind kind;
    std::string name;
  };
  // A leading backslash marks an escaped name, in which \\, \n and \r are understood, while \t
  // makes the line malformed. In the SHA256 form the last closing bracket ends the name, which
  // gives "x (1)". One digit too few or too many, or no name at all, is malformed too.
  const std::vector<Case> cases = {
      {kSum + "  02.tar", Kind::kChecksum, "02.tar"},
      {kSum + " *02.tar", Kind::kChecksum, "02.tar"},
      {kSum + " 02.tar", Kind::kChecksum, "02.tar"},
      {kSum + "\t02.tar", Kind::kChecksum, "02.tar"},
      {kUpper + "  02.tar;1", Kind::kChecksum, "02.tar;1"},
      {"  " + kSum + "  a b", Kind::kChecksum, "a b"},
      {kSum + "  02.tar\r", Kind::kChecksum, "02.tar"},
      {"\\" + kSum + "  a\\\\b\\nc\\rd", Kind::kChecksum, "a\\b\nc\rd"},
      {"SHA256 (02.tar) = " + kSum, Kind::kChecksum, "02.tar"},
      {"SHA256(x (1))= " + kSum, Kind::kChecksum, "x (1)"},
      {"SHA256 (02.tar)\t=\t" + kSum, Kind::kChecksum, "02.tar"},
      {"SHA256 (02.tar) \t= " + kSum, Kind::kChecksum, "02.tar"},
      {"", Kind::kIgnored, ""},
      {"# made by mkmedium", Kind::kIgnored, ""},
      {kSum.substr(1) + "  02.tar", Kind::kMalformed, ""},
      {kSum + "0  02.tar", Kind::kMalformed, ""},
      {kSum + " ", Kind::kMalformed, ""},
      {kSum + "02.tar", Kind::kMalformed, ""},
      {"\\" + kSum + "  a\\tb", Kind::kMalformed, ""},
      {"SHA1 (02.tar) = " + kSum, Kind::kMalformed, ""},
      {"SHA256 (02.tar) " + kSum, Kind::kMalformed, ""},
      {"garbage", Kind::kMalformed, ""},
  };
  for (const Case& c : cases) {
    const ChecksumLine parsed = ParseChecksumLine(c.line);
    EXPECT_EQ(parsed.kind, c.kind) << c.line;
    if (c.kind != Kind::kChecksum) continue;
    EXPECT_EQ(parsed.name, c.name) << c.line;
    // The checksum comes back in lower case, so the row with kUpper compares equal as well.
    EXPECT_EQ(parsed.checksum, kSum) << c.line;
  }
}

TEST(ChecksumListTest, WritesWhatItReads) {
  EXPECT_EQ(FormatChecksumLine(kSum, "02.tar;1"), kSum + "  02.tar;1\n");
  EXPECT_EQ(FormatChecksumLine(kSum, "a\\b\nc"), "\\" + kSum + "  a\\\\b\\nc\n");
  for (const std::string& name : std::vector<std::string>{"02.tar", "a\\b\nc\rd", "-x", " lead"}) {
    std::string line = FormatChecksumLine(kSum, name);
    // ParseChecksumLine is given the line without the newline that FormatChecksumLine adds.
    line.pop_back();
    EXPECT_EQ(ParseChecksumLine(line).name, name);
  }
}

// A line names a file exactly or, failing that, as a CD-ROM presentation
// under another convention shows it; lines that disagree are reported.
TEST(ChecksumListTest, FindsAFileUnderItsPresentedName) {
  using Result = ChecksumList::Lookup::Result;
  ChecksumList list;
  const std::string other(64, 'a');
  list.Add(ParseChecksumLine(kSum + "  02.TAR;1"), 1);
  list.Add(ParseChecksumLine(other + "  03.tar"), 2);
  list.Add(ParseChecksumLine(kSum + "  03.TAR"), 3);
  list.Add(ParseChecksumLine(kSum + "  04tar.z"), 4);
  list.Add(ParseChecksumLine(other + "  04TAR.Z"), 5);

  EXPECT_EQ(list.Find("02.TAR;1").line, 1u);
  EXPECT_EQ(list.Find("02.tar").checksum, kSum);
  EXPECT_EQ(list.Find("02.tar-1").result, Result::kNamed);
  EXPECT_EQ(list.Find("03.tar").checksum, other) << "the exact name comes first";
  EXPECT_EQ(list.Find("03.TAR").checksum, kSum);
  // Neither 03.tar nor 03.TAR is an exact match, and their checksums differ, so neither may win.
  EXPECT_EQ(list.Find("03.tar;1").result, Result::kConflicting);
  EXPECT_EQ(list.Find("04tar.Z").result, Result::kConflicting);
  EXPECT_EQ(list.Find("05.tar").result, Result::kNotNamed);
  // A shorter name is no presentation of 02.TAR;1; the whole name has to agree.
  EXPECT_EQ(list.Find("02.ta").result, Result::kNotNamed);
}

TEST(ChecksumListTest, LoadsAFileOrSaysWhyNot) {
  using Status = LoadedChecksumList::Status;
  ScratchDir dir;
  EXPECT_EQ(LoadChecksumList(dir / "00.sum").status, Status::kAbsent);
  // Directories that cannot exist hold no list either: loading goes on.
  dir.Write("file", "");
  // Here a plain file stands where a directory is needed, and the next name is longer than common
  // file systems allow.
  EXPECT_EQ(LoadChecksumList(dir / "file/00.sum").status, Status::kAbsent);
  EXPECT_EQ(LoadChecksumList(dir / (std::string(300, 'd') + "/00.sum")).status, Status::kAbsent);

  dir.MakeDir("directory");
  const LoadedChecksumList directory = LoadChecksumList(dir / "directory");
  EXPECT_EQ(directory.status, Status::kUnreadable);
  EXPECT_EQ(directory.error, EISDIR);

  // Opening a named pipe for reading normally waits for a writer; with none here, a plain open
  // would hang the test.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(LoadChecksumList(dir / "fifo").status, Status::kUnreadable) << "never blocks";

  dir.Write("00.sum", kSum + "  01.toc\n\nnot a line\n" + kSum + "  02.tar");
  const LoadedChecksumList read = LoadChecksumList(dir / "00.sum");
  EXPECT_EQ(read.status, Status::kRead);
  EXPECT_EQ(read.malformed_lines, (std::vector<std::size_t>{3}));
  EXPECT_EQ(read.list.Find("02.tar").line, 4u) << "the last line needs no newline";
}

}  // namespace
}  // namespace installer
