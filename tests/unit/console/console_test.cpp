/*
 * Checks how the console prints catalogue messages: nprintf puts a newline after each line and
 * stops after 23 lines to ask whether to go on, while hprintf runs the lines together and never
 * asks. A TestConsole is built from the scripted answers and collects the output, so a question
 * shows up in the expected text between two pages. The later tests change the catalogue behind the
 * console to show which lines a message id finds.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <vector>

#include "doubles/test_console.h"
#include "messages/english_table.h"

namespace installer {
namespace {

using testing_support::TestConsole;

// No newline follows the question in the captured output, because the answer comes from the
// scripted input and is not echoed.
const std::string kMore = "More? [yes] ";

// Lines `first` to `last` (counted from 1) of the English help page, each
// with its newline.
std::string HelpLines(int first, int last) {
  std::string text;
  int line = 0;
  // A message has one record per line, all under the same id, so the position among the records
  // with id 42 is the line number.
  for (const EnglishRecord& record : kEnglishTable) {
    if (record.id != 42) continue;
    ++line;
    if (line >= first && line <= last) text += std::string(record.text) + "\n";
  }
  return text;
}

// A translation table whose message 7 has `lines` lines "line 1", ...,
// and whose paging question reads "Mehr?".
std::vector<MessageRecord> MessageOfLines(int lines) {
  // Neighbours with a lower and a higher id show that a listing neither starts early nor runs on.
  // The ids must rise, since a lookup ends at the first greater id.
  std::vector<MessageRecord> records{{5, "before"}};
  for (int i = 1; i <= lines; ++i) records.push_back({7, "line " + std::to_string(i)});
  records.push_back({9, "after"});
  records.push_back({22, "Mehr?"});
  return records;
}

std::string NumberedLines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(Nprintf, PagesTheHelpPageEvery23Lines) {
  struct Case {
    const char* name;
    std::string answers;
    std::string expected;
  };
  // The 74 lines make pages of 23, 23, 23 and 5, so a full listing asks three times and needs
  // three answers.
  const std::string all_pages = HelpLines(1, 23) + kMore + HelpLines(24, 46) + kMore +
                                HelpLines(47, 69) + kMore + HelpLines(70, 74);
  const Case cases[] = {
      {"empty answers", "\n\n\n", all_pages},
      {"yes words", "y\nYes\nYE\n", all_pages},
      {"no at the first question", "n\n", HelpLines(1, 23) + kMore},
      {"quit word stops only the listing", "q\n", HelpLines(1, 23) + kMore},
      {"step back stops", "\n^\n", HelpLines(1, 23) + kMore + HelpLines(24, 46) + kMore},
      {"help answer stops", "?\n", HelpLines(1, 23) + kMore},
      {"a blank is not empty", " \n", HelpLines(1, 23) + kMore},
      {"end of input stops", "", HelpLines(1, 23) + kMore},
      {"end of input later stops", "\n", HelpLines(1, 23) + kMore + HelpLines(24, 46) + kMore},
  };
  for (const Case& c : cases) {
    TestConsole t(c.answers);
    t.console.nprintf(MessageId::kHelpPage);
    EXPECT_EQ(t.out.str(), c.expected) << c.name;
  }
}

TEST(Nprintf, AsksOnlyWhenA24thLineIsDue) {
  {
    TestConsole t("unread\n");
    t.catalogue.UseTranslation(MessageOfLines(23));
    t.console.nprintf(static_cast<MessageId>(7));
    EXPECT_EQ(t.out.str(), NumberedLines(1, 23));
  }
  {
    TestConsole t("\n");
    t.catalogue.UseTranslation(MessageOfLines(24));
    t.console.nprintf(static_cast<MessageId>(7));
    EXPECT_EQ(t.out.str(), NumberedLines(1, 23) + "Mehr? [yes] line 24\n");
  }
  {
    // The count starts again at every call.
    TestConsole t("unread\n");
    t.catalogue.UseTranslation(MessageOfLines(12));
    t.console.nprintf(static_cast<MessageId>(7));
    t.console.nprintf(static_cast<MessageId>(7));
    EXPECT_EQ(t.out.str(), NumberedLines(1, 12) + NumberedLines(1, 12));
  }
}

TEST(Hprintf, RunsTheLinesTogetherWithNothingAdded) {
  TestConsole t;
  t.console.hprintf(MessageId::kHowToAnswer);
  t.console.hprintf(MessageId::kMore);
  EXPECT_EQ(t.out.str(),
            "Press <return> to take the default, '?' for help, '^' to return to "
            "the previous question, or 'q' to quit.More?");
}

TEST(Hprintf, NeverPages) {
  TestConsole t;
  t.console.hprintf(MessageId::kHelpPage);
  EXPECT_EQ(t.out.str().find("More?"), std::string::npos);
  EXPECT_EQ(t.out.str().find('\n'), std::string::npos);
}

TEST(Catalogue, AnIdWithoutARecordPrintsNothingAndAsksNothing) {
  for (int id : {0, 90, -1, 83, 87, 1000}) {
    TestConsole t("unread\n");
    t.console.nprintf(static_cast<MessageId>(id));
    t.console.hprintf(static_cast<MessageId>(id));
    EXPECT_EQ(t.out.str(), "") << "message " << id;
  }
}

TEST(Catalogue, BeforeTheFirstLoadEveryIdPrintsNothing) {
  // Built by hand from a bare catalogue, for which MessagesLoaded() is -1: neither English nor a
  // translation is active yet.
  std::istringstream in;
  std::ostringstream out, err;
  Catalogue catalogue;
  ASSERT_EQ(catalogue.MessagesLoaded(), -1);
  Console console(in, out, err, catalogue);
  for (int id : {1, 4, 22, 42, 86}) {
    console.nprintf(static_cast<MessageId>(id));
    console.hprintf(static_cast<MessageId>(id));
  }
  EXPECT_EQ(out.str(), "");
}

TEST(Catalogue, ALineAfterAGreaterIdIsNeverFound) {
  TestConsole t;
  t.catalogue.UseTranslation(
      {{2, "two"}, {5, "five"}, {2, "two again"}, {3, "three"}, {5, "five again"}, {7, "seven"}});
  struct Case {
    int id;
    const char* expected;
  };
  // A lookup passes over smaller ids and ends at the first greater one. Id 3 meets 2, then 5, and
  // ends before its record; id 5 passes 2 and 3 and still finds its second line.
  const Case cases[] = {
      {2, "two\n"},
      {3, ""},
      {5, "five\nfive again\n"},
      {7, "seven\n"},
  };
  for (const Case& c : cases) {
    t.out.str("");
    t.console.nprintf(static_cast<MessageId>(c.id));
    EXPECT_EQ(t.out.str(), c.expected) << "message " << c.id;
  }
}

TEST(Catalogue, TranslationReplacesEnglishWhileActive) {
  TestConsole t;
  t.catalogue.UseTranslation({{22, "Mehr?"}});
  t.console.hprintf(MessageId::kMore);
  // The translation has no record for this message, and the English text does not step in, so
  // nothing is added.
  t.console.nprintf(MessageId::kExiting);
  EXPECT_EQ(t.out.str(), "Mehr?");
  t.catalogue.UseEnglish();
  t.console.hprintf(MessageId::kMore);
  EXPECT_EQ(t.out.str(), "Mehr?More?");
}

}  // namespace
}  // namespace installer
