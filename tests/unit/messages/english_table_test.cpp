/*
 * Checks the table of English messages from two sides: its raw shape, and the text a console
 * prints when asked for a message by number. Each record is one line of text, and a longer message
 * is a run of neighbouring records that share an id, which is how 175 records cover ids from 1 to
 * 86.
 */
#include "messages/english_table.h"

#include <gtest/gtest.h>

#include "doubles/test_console.h"

namespace installer {
namespace {

TEST(EnglishTable, AscendingIdsAndLinesThatFitTheirField) {
  ASSERT_EQ(kEnglishTable.size(), 175u);
  for (std::size_t i = 0; i < kEnglishTable.size(); ++i) {
    EXPECT_LE(kEnglishTable[i].text.size(), 79u) << "record " << i;
    if (i > 0) {
      // Equal neighbours are allowed because the lines of one message repeat its id; a strict
      // comparison would fail at the first message of two lines.
      EXPECT_LE(kEnglishTable[i - 1].id, kEnglishTable[i].id) << "record " << i;
    }
  }
  EXPECT_EQ(kEnglishTable.front().id, 1);
  EXPECT_EQ(kEnglishTable.back().id, 86);
}

// Lookup walks in table order, so a message that is found whole proves its
// lines stand together; the texts below are the ones whose blanks matter.
TEST(EnglishTable, MessagesKeepTheirTrailingBlanks) {
  struct Case {
    int id;
    const char* lines;
  };
  const Case cases[] = {
      {4,
       "Press <return> to take the default, '?' for help, '^' to return to \n"
       "the previous question, or 'q' to quit.\n"},
      {34,
       "Enter 'y' or 'yes' to see the list of files being loaded, \n"
       "'n' or 'no' to supress the list of files\n"},
      {35,
       "Enter 'y' or 'yes' to see the list of files being removed, \n"
       "'n' or 'no' to supress the list of files\n"},
      {40,
       "Enter 'y' or 'yes' to terminate the installation procedure, \n"
       "'n' or 'no' to continue\n"},
      {59,
       "An error has occured during loading.\n"
       "Remove the packages(s) from disk, fix any\n"
       "reported errors, and re-run the install procedure.\n"},
      {79, "Select which product to remove by entering the package product.\n"},
      {86, "Error while scanning the CD-ROM mount point for Products\n"},
  };
  for (const Case& c : cases) {
    // A fresh console for each case, so that its output holds this message alone.
    testing_support::TestConsole t;
    t.console.nprintf(static_cast<MessageId>(c.id));
    EXPECT_EQ(t.out.str(), c.lines) << "message " << c.id;
  }
}

TEST(EnglishTable, TheHelpPageHas74LinesWithItsBlankLines) {
  int lines = 0, empty = 0;
  for (const EnglishRecord& record : kEnglishTable) {
    if (record.id != 42) continue;
    ++lines;
    // A blank line is a record of its own with no text, so it counts in both totals: 74 lines less
    // 19 blank ones leave 55 with words.
    if (record.text.empty()) ++empty;
  }
  EXPECT_EQ(lines, 74);
  EXPECT_EQ(empty, 19);
}

}  // namespace
}  // namespace installer
