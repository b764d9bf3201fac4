// SelectModule against a plain reading of the table of contents, on files
// that stress the 511-character line rule; and the title of PrintHeader.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "medium/line_reader.h"
#include "medium/line_scanner.h"
#include "selection/module_index.h"
#include "selection/package_selection.h"
#include "selection/selection_files.h"
#include "selection_fixture.h"

namespace installer {
namespace {

using testing_support::TestConsole;
using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

// What a reader of whole lines selects: the lines after the first whose
// first two characters are `key`.
std::string PlainSelection(const std::string& path, const std::string& key, int* count) {
  LineReader reader(path);
  std::string line, selected;
  *count = 0;
  // The first piece is skipped whatever it starts with. If the title runs past 511 characters, its
  // remainder counts as an ordinary line.
  bool title = true;
  while (reader.Next(line)) {
    if (title) {
      title = false;
      continue;
    }
    if (line.size() >= 2 && line.compare(0, 2, key) == 0) {
      selected += line;
      ++*count;
    }
  }
  return selected;
}

// Pads to two digits and keeps the first two characters: 7 gives "07", while 100 is printed as
// "100" and gives "10", so module 100 is expected to select what module 10 does.
std::string Key(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "%02d", n);
  return std::string(key, 2);
}

// Lines of every awkward kind: long lines whose second part starts with a
// module number or not, NUL bytes, modules standing apart, blank and
// one-character lines, and sometimes no newline at the end.
std::string AwkwardToc(unsigned seed) {
  // The sequence of mt19937 is fixed for a seed, so a rerun rebuilds the file of the seed named in
  // a failure message.
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string toc = pick(4) == 0 ? std::string(600, 'T') + "\n" : TocTitle("Awkward");
  const int lines = 50 + pick(200);
  int module = 1;
  for (int i = 0; i < lines; ++i) {
    // The module may go back to an earlier number, so its lines can lie in several separate runs.
    if (pick(6) == 0) module = 1 + pick(5);
    const std::string key = Key(module);
    switch (pick(9)) {
      case 0:
        // The key and 509 characters fill the first piece, so the next piece starts with the key
        // again and one line of the file counts as two.
        toc += key + std::string(509, 'x') + key + " F O tail\n";  // 511 + rest
        break;
      case 1:
        // Only the first 511 characters start with the key. The rest begins with "yy" and is left
        // out, so the selected piece has no newline.
        toc += key + std::string(700 + pick(400), 'y') + "\n";
        break;
      case 2: {
        std::string line = key + " F O has";
        line += '\0';
        line += "after the NUL\n";
        toc += line;
        break;
      }
      // Neither line matches a key: "0\n" has two characters, but the second is not a digit.
      case 3:
        toc += pick(2) ? "\n" : "0\n";
        break;
      case 4:
        toc += key + std::string(509, 'z') + "\n";  // exactly 511, then "\n"
        break;
      default:
        toc += TocEntry(module, 'F', "ORO*"[pick(4)], "T" + std::to_string(pick(3)), "02", i,
                        "p" + std::to_string(i));
    }
  }
  if (pick(3) == 0 && !toc.empty()) toc.pop_back();
  return toc;
}

TEST_F(SelectionTest, SelectModuleMatchesAPlainReading) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    const std::string path = scratch_ / ("toc" + std::to_string(seed));
    testing_support::WriteFile(path, AwkwardToc(seed));
    // No line belongs to 0 or to 6 and above, so right after module 5 the module file must become
    // empty instead of keeping the last selection.
    for (int n = 0; n <= 100; ++n) {
      int expected_count = 0;
      const std::string expected = PlainSelection(path, Key(n), &expected_count);
      TestConsole t;
      ASSERT_EQ(SelectModule(t.console, indexes_, path, files().MOD(), n), expected_count)
          << "seed " << seed << " module " << n;
      ASSERT_EQ(Mod(), expected) << "seed " << seed << " module " << n;
    }
  }
}

TEST_F(SelectionTest, UnindexedSelectionMatchesAPlainReading) {
  const std::string path = scratch_ / "toc";
  testing_support::WriteFile(path, AwkwardToc(7));
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(ModuleIndex::Build(fd, 1 << 20).has_value());
  EXPECT_FALSE(ModuleIndex::Build(fd, 2).has_value());  // too scattered
  for (int n = 1; n <= 5; ++n) {
    int expected_count = 0;
    const std::string expected = PlainSelection(path, Key(n), &expected_count);
    // The builds and the copies share one descriptor, so the offset is set back before each copy.
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    {
      TestConsole t;
      OutputFile out(t.console, files().MOD(), OutputFile::Mode::kReplace);
      EXPECT_EQ(CopyModuleLines(fd, Key(n), out), expected_count);
      out.Close();
    }
    EXPECT_EQ(Mod(), expected);
  }
  ::close(fd);
}

TEST_F(SelectionTest, WellFormedModulesAreOneRunEach) {
  std::string toc = TocTitle("T");
  for (int m = 1; m <= 99; ++m) {
    toc += TocHeader(m, 'A', "M");
    for (int i = 0; i < 20; ++i) toc += TocEntry(m, 'F', 'O', "P", "02", i, "p");
  }
  WriteToc(toc);
  const int fd = ::open(toc_path().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::optional<ModuleIndex> index = ModuleIndex::Build(fd, 1 << 20);
  ::close(fd);
  ASSERT_TRUE(index.has_value());
  // A header and 20 entries per module make 2079 lines, but neighbouring lines of one module form
  // a single run. The title adds none.
  EXPECT_EQ(index->run_count(), 99u);
}

TEST_F(SelectionTest, ScannerSplitsLikeTheLineReader) {
  for (unsigned seed = 100; seed < 130; ++seed) {
    const std::string path = scratch_ / "scan";
    const std::string content = AwkwardToc(seed);
    testing_support::WriteFile(path, content);
    LineReader reader(path);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    LineScanner scanner(fd);
    std::string_view raw;
    std::int64_t offset = 0, expected_offset = 0;
    std::string line;
    while (reader.Next(line)) {
      ASSERT_TRUE(scanner.Next(raw, offset));
      EXPECT_EQ(offset, expected_offset);
      EXPECT_EQ(LineScanner::Text(raw), line);
      EXPECT_EQ(content.substr(static_cast<std::size_t>(offset), raw.size()), raw);
      // The raw size moves the offset on: a 511-character piece at 0 puts the next at 511. The sum
      // must end at the file's size, so no byte is skipped or given twice.
      expected_offset += static_cast<std::int64_t>(raw.size());
    }
    EXPECT_FALSE(scanner.Next(raw, offset));
    EXPECT_EQ(expected_offset, static_cast<std::int64_t>(content.size()));
    ::close(fd);
  }
}

TEST_F(SelectionTest, ChangedTableOfContentsIsReadAgain) {
  WriteToc(TocTitle("T") + TocHeader(1, 'A', "First"));
  EXPECT_EQ(Select(1), 1);
  EXPECT_EQ(Select(2), 0);
  WriteToc(TocTitle("T") + TocHeader(1, 'A', "Second") + TocHeader(2, 'A', "More"));
  // An index kept from the first contents would still find nothing for module 2.
  EXPECT_EQ(Select(2), 1);
  EXPECT_EQ(Mod(), TocHeader(2, 'A', "More"));
  EXPECT_EQ(Select(1), 1);
  EXPECT_EQ(Mod(), TocHeader(1, 'A', "Second"));
}

TEST_F(SelectionTest, PrintHeaderTitles) {
  struct Case {
    std::string first_line;
    std::string printed;
  };
  const std::string long_title(508, 't');  // columns 3 to 510, no newline read
  // The underline has one hyphen fewer than the title has characters, counting its newline: "X\n"
  // gives one. Without a newline it therefore falls short: "X" gives none, and 508 characters give
  // 507.
  const Case cases[] = {
      {"   X\n", "\nX\n-\n"},
      {"   Base tools\n", "\nBase tools\n----------\n"},
      {"   Title  \n", "\nTitle  \n-------\n"},
      {"   \n", "\n\n\n"},
      {"ab\n", "\n\n"},
      {"", "\n\n"},
      {"   X", "\nX\n"},
      {"   " + long_title + "rest\n", "\n" + long_title + std::string(507, '-') + "\n"},
  };
  for (const Case& c : cases) {
    WriteToc(c.first_line);
    TestConsole t;
    PrintHeader(t.console, toc_path());
    EXPECT_EQ(t.out.str(), c.printed) << '"' << c.first_line << '"';
  }
}

// Every file that cannot be opened ends the run through exite(1), after the
// system's error text under the file's name.
TEST_F(SelectionTest, UnopenableFilesEndTheRun) {
  // The parent directories are missing too, so the path cannot be created when it is opened for
  // writing.
  const std::string missing = scratch_ / "no/such/file";
  struct Case {
    const char* what;
    std::function<void(Console&)> call;
    std::string name;
  };
  // The cases run in order in one directory. MarkDuplicates and the two after it need the module
  // file to be absent, so the SelectModule call on the missing table must fail before it creates
  // its output.
  const Case cases[] = {
      {"PrintHeader", [&](Console& c) { PrintHeader(c, missing); }, missing},
      {"SelectModule", [&](Console& c) { SelectModule(c, indexes_, missing, files().MOD(), 1); },
       missing},
      {"SelectModule output",
       [&](Console& c) { SelectModule(c, indexes_, toc_path(), missing, 1); }, missing},
      {"RemoveModule", [&](Console& c) { RemoveModule(c, files(), 1); }, files().PAK()},
      {"MarkDuplicates", [&](Console& c) { MarkDuplicates(c, files(), 3); }, files().MOD()},
      {"DisplayPackages", [&](Console& c) { DisplayPackages(c, files(), 1); }, files().MOD()},
      {"MarkPackages", [&](Console& c) { MarkPackages(c, files(), 1, 3, 0); }, files().MOD()},
      {"AppendFile", [&](Console& c) { AppendFile(c, missing, files().PAK()); }, missing},
      {"CopyFile", [&](Console& c) { CopyFile(c, files().TMP(), missing); }, missing},
  };
  WriteToc(TocTitle("T") + TocHeader(1, 'A', "M"));
  testing_support::WriteFile(files().TMP(), "x");
  for (const Case& c : cases) {
    TestConsole t;
    try {
      c.call(t.console);
      ADD_FAILURE() << c.what << ": no exit";
    } catch (const ExitRequest& exit) {
      EXPECT_EQ(exit.status, 1) << c.what;
    }
    EXPECT_EQ(t.err.str(), c.name + ": No such file or directory\n") << c.what;
  }
}

TEST(SortIntArray, AscendingWithCmp1) {
  // The lowest int is written as a difference because 2147483648 does not fit in an int.
  std::vector<int> numbers = {5, -2, 9, 0, 5, 2147483647, -2147483647 - 1};
  SortIntArray(numbers);
  EXPECT_EQ(numbers, (std::vector<int>{-2147483647 - 1, -2, 0, 5, 5, 9, 2147483647}));
  const int small = -2147483647 - 1, large = 2147483647;
  // Subtraction would overflow here: wrapped to 32 bits, small - large is 1, which has the wrong
  // sign.
  EXPECT_EQ(cmp1(&small, &large), -1);  // no overflow in the comparison
  EXPECT_EQ(cmp1(&large, &small), 1);
  EXPECT_EQ(cmp1(&large, &large), 0);
}

TEST_F(SelectionTest, AppendAndCopyKeepEveryByte) {
  // The explicit length keeps the NUL and the two characters after it.
  const std::string bytes = std::string("a\0b\n", 4) + std::string(200000, 'c');
  testing_support::WriteFile(files().MOD(), bytes);
  TestConsole t;
  AppendFile(t.console, files().MOD(), files().PAK());  // created
  AppendFile(t.console, files().MOD(), files().PAK());
  EXPECT_EQ(Pak(), bytes + bytes);
  // The copy has to shorten the file, from the 400008 bytes of two appends to 200004.
  CopyFile(t.console, files().MOD(), files().PAK());
  EXPECT_EQ(Pak(), bytes);
}

}  // namespace
}  // namespace installer
