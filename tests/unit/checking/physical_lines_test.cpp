/*
 * Tests a reader that hands out a file's lines one by one, each with its newline. LinesOf writes a
 * text to a scratch file and collects what Next gives until it returns false, and error then tells
 * the end of the file from a failed read. The texts are sized around the reader's blocks, where a
 * line could be split or lost.
 */
#include "checking/physical_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch.h"

namespace installer::checking {
namespace {

using testing_support::ScratchDir;

std::vector<std::string> LinesOf(const std::string& text) {
  ScratchDir dir;
  dir.Write("file", text);
  const int fd = ::open((dir / "file").c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  PhysicalLines lines(fd);
  std::vector<std::string> read;
  // A string_view does not own its text, so each line is copied before the next call to Next.
  std::string_view line;
  while (lines.Next(line)) read.emplace_back(line);
  EXPECT_EQ(lines.error(), 0);
  ::close(fd);
  return read;
}

// Lines across the reader's blocks, longer than a block, a last line with
// no newline, empty lines and NUL bytes come out as they are in the file.
TEST(PhysicalLinesTest, EveryLineWholeWhereverTheBlocksEnd) {
  // With its newline this line is 65536 bytes, exactly one block. In the case using it, "c\n" then
  // opens the second block and the 70001-byte line after it runs into the third.
  const std::string block_line = std::string(65535, 'a') + "\n";
  const std::string huge_line = std::string(200000, 'b') + "\n";
  const struct {
    const char* what;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty file", {}},
      {"one line", {"x\n"}},
      {"no newline at the end", {"x\n", "last"}},
      {"empty lines and a NUL", {"\n", std::string("a\0b\n", 4), "\n"}},
      {"a line filling a block, then one across the next",
       {block_line, "c\n", std::string(70000, 'd') + "\n"}},
      {"a line longer than three blocks, short ones around it", {"e\n", huge_line, "f"}},
  };
  for (const auto& c : cases) {
    std::string text;
    for (const std::string& line : c.lines) text += line;
    EXPECT_EQ(LinesOf(text), c.lines) << c.what;
  }
}

TEST(PhysicalLinesTest, AReadErrorEndsTheLinesAndSaysWhy) {
  ScratchDir dir;
  dir.MakeDir("directory");
  // A directory can be opened for reading, but read on it fails with EISDIR, which gives a read
  // error without any faulty device.
  const int fd = ::open((dir / "directory").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  PhysicalLines lines(fd);
  std::string_view line;
  EXPECT_FALSE(lines.Next(line));
  EXPECT_EQ(lines.error(), EISDIR);
  ::close(fd);
}

}  // namespace
}  // namespace installer::checking
