/*
 * Checks the loading of a translated message file, from the choice of file to the user's consent,
 * against files in a scratch directory. LoadMessages turns the locale into a language code, looks
 * for the file, parses it into the catalogue, prints message 67 and asks two questions; only a yes
 * to both keeps the translation, and the other ends leave English active. Whether the catalogue
 * has seen a load decides where a call searches and what it prints when nothing is found, so the
 * tests set that state through Terminal. MessagesLoaded() is then 1 for a translation and 0 for
 * English.
 */
#include "console/translation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <sstream>

#include "console/console.h"
#include "doubles/in_directory.h"
#include "doubles/test_console.h"
#include "messages/catalogue.h"
#include "messages/translation_file.h"
#include "support/scratch.h"

namespace installer {
namespace {

using testing_support::ScratchDir;

constexpr char kLegible[] = "\nIs the previous statement legible in your native language? [yes] ";
constexpr char kContinue[] =
    "\nContinue installation with the selected language interaction? [yes] ";
constexpr char kBackToEnglish[] = "\nChanging message interaction back to English\n";
constexpr char kNoFurtherAttempt[] = "No further attempt will be made - defaulting to English!\n";

// A console whose catalogue is in the state of a fresh start (no load
// attempted yet), or with English active for a later attempt.
struct Terminal : testing_support::TestConsole {
  // With english_active the next load counts as a later call, which does not search the current
  // directory.
  explicit Terminal(const std::string& answers, bool english_active = false)
      : TestConsole(answers, english_active) {}
  // Every line found is closed with '|', so an empty line reads as "|" and a message without lines
  // as an empty text.
  std::string Printed(int id) {
    std::string text;
    catalogue.ForEachLine(static_cast<MessageId>(id), [&](std::string_view line) {
      text += line;
      text += '|';
      return true;
    });
    return text;
  }
};

using testing_support::InDirectory;

TEST(LoadMessages, TranslationAcceptedBecomesActiveAndIsPrintedAsText) {
  ScratchDir dir;
  // The percent signs check that a line is printed as plain text and not used as a format.
  dir.Write("de.nls", "5,Einhängepunkt:\n67,Lesbar? 100% %s %n\n");
  Terminal t("\nYES\nrest\n");
  std::string code = "de";
  LoadMessages(t.console, code, dir.path(), "de_DE");

  EXPECT_EQ(t.out.str(), std::string("Lesbar? 100% %s %n\n") + kLegible + kContinue);
  EXPECT_EQ(t.catalogue.MessagesLoaded(), 1);
  EXPECT_EQ(t.catalogue.numrec(), 2);
  EXPECT_EQ(t.Printed(5), "Einhängepunkt:|");
  EXPECT_EQ(t.Printed(10), "");  // no English behind a translation
  EXPECT_EQ(code, "de");
  EXPECT_EQ(t.Unread(), "rest\n");

  UnloadMessages(t.console);
  EXPECT_EQ(t.Printed(5), "");
  // Unloading takes the lines away but leaves the state at 1; it is not a return to English.
  EXPECT_EQ(t.catalogue.MessagesLoaded(), 1);
}

TEST(LoadMessages, AnythingButYesAtEitherQuestionGoesBackToEnglish) {
  struct Case {
    const char* answers;
    bool second_asked;
    const char* unread;
  };
  // Neither question honours quit words, "^" or "?": each is asked once
  // and what follows stays unread.
  const Case cases[] = {
      {"n\nrest\n", false, "rest\n"},
      {"q\nrest\n", false, "rest\n"},
      {"^\nrest\n", false, "rest\n"},
      {"?\nrest\n", false, "rest\n"},
      {" yes\nrest\n", false, "rest\n"},
      {"", false, ""},
      {"y\nno\nrest\n", true, "rest\n"},
      {"\nquit\nrest\n", true, "rest\n"},
      {"\n", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.answers << '"');
    ScratchDir dir;
    dir.Write("fr.nls", "67,Lisible ?\n");
    Terminal t(c.answers);
    std::string code = "fr";
    LoadMessages(t.console, code, dir.path(), "fr_FR");

    std::string expected = std::string("Lisible ?\n") + kLegible;
    if (c.second_asked) expected += kContinue;
    expected += kBackToEnglish;
    EXPECT_EQ(t.out.str(), expected);
    EXPECT_EQ(t.catalogue.MessagesLoaded(), 0);
    // 175 is the number of records in the English table, so the French record is gone and not
    // mixed in.
    EXPECT_EQ(t.catalogue.numrec(), 175);
    EXPECT_EQ(t.Printed(67), "Are you able to read this text in your native language?|");
    EXPECT_EQ(t.Unread(), c.unread);
  }
}

TEST(LoadMessages, EachCallStartsAfreshAfterARefusal) {
  ScratchDir dir;
  dir.Write("fr.nls", "67,Lisible ?\n");
  // The first call takes "n"; the two empty answers are for the second call, which asks both
  // questions again.
  Terminal t("n\n\n\n");
  std::string code = "fr";
  LoadMessages(t.console, code, dir.path(), "fr_FR");
  ASSERT_EQ(t.catalogue.MessagesLoaded(), 0);
  LoadMessages(t.console, code, dir.path(), "fr_FR");
  EXPECT_EQ(t.catalogue.MessagesLoaded(), 1);
  EXPECT_EQ(t.Printed(67), "Lisible ?|");
}

TEST(LoadMessages, FormatErrorNamesTheLineCountingEmptyLines) {
  ScratchDir dir;
  dir.Write("de.nls", "\n5,gut\n\nohne Komma\n6,nie gelesen\n");
  Terminal t("\n\n");
  std::string code = "de";
  LoadMessages(t.console, code, dir.path(), "de_DE");

  EXPECT_EQ(t.out.str(), "Error loading message translation file \"" + dir.path() +
                             "/de.nls\" at line: 4\n" + kNoFurtherAttempt);
  EXPECT_EQ(t.catalogue.MessagesLoaded(), 0);
  EXPECT_EQ(t.catalogue.numrec(), 175);
  EXPECT_EQ(t.Unread(), "\n\n");  // no legibility question
}

TEST(LoadMessages, FilesWithoutRecordsStillAskBothQuestions) {
  for (const char* content : {"", "\n\n\n"}) {
    ScratchDir dir;
    dir.Write("de.nls", content);
    Terminal t("\n\n");
    std::string code = "de";
    LoadMessages(t.console, code, dir.path(), "de_DE");
    EXPECT_EQ(t.out.str(), std::string(kLegible) + kContinue);
    EXPECT_EQ(t.catalogue.MessagesLoaded(), 1);
    EXPECT_EQ(t.catalogue.numrec(), 0);
  }
}

TEST(LoadMessages, EnglishAtOnceOpensNoFileAndPrintsNothing) {
  struct Case {
    const char* code;
    const char* locale;
  };
  // The files exist, yet none is read; "en" from en_US, "C" from LANG=C.
  const Case cases[] = {{"en", "en_US"}, {"en", "C"}, {"C", "C"}, {"", "x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ScratchDir dir;
    for (const char* name : {"en.nls", "c.nls", ".nls"}) dir.Write(name, "67,read\n");
    Terminal t("\n\n");
    std::string code = c.code;
    LoadMessages(t.console, code, dir.path(), c.locale);
    EXPECT_EQ(t.out.str(), "");
    EXPECT_EQ(t.catalogue.MessagesLoaded(), 0);
    EXPECT_EQ(t.catalogue.numrec(), 175);
  }
}

TEST(LoadMessages, UpperCaseEnIsNotEnglishAndIsLookedUp) {
  ScratchDir dir;
  dir.Write("en.nls", "67,from file\n");
  Terminal t("\n\n");
  // The comparison with "en" heeds case, so "EN" goes on to the search, which finds the lower-case
  // file name.
  std::string code = "EN";
  LoadMessages(t.console, code, dir.path(), "EN");
  EXPECT_EQ(t.Printed(67), "from file|");
}

// Each locale name leads to the file of its language code; a row that
// matches rewrites the caller's code.
TEST(LoadMessages, LocaleTableChoosesTheFile) {
  struct Case {
    const char* locale;
    const char* code;
  };
  const Case cases[] = {
      {"zh", "zh"},         {"zh_CN.GB2312", "zh"}, {"zh_HK.dechanzi", "zh"}, {"zh_TW.Big5", "b5"},
      {"Zh_TW", "b5"},      {"zh_TW", "tw"},        {"ZH_TW", "tw"},          {"zh_HK", "tw"},
      {"zh_HK.Big5", "b5"}, {"Japanese", "jp"},     {"ja_JP.SJIS", "jp"},     {"Ja_JP", "jp"},
      {"ja_JP.PCK", "jp"},  {"ja_JP", "ja"},        {"ja_JP.eucJP", "ja"},    {"de_DE.UTF-8", "de"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ScratchDir dir;
    // Every candidate file holds its own code as message 67, so Printed shows which one was read.
    for (const char* file : {"zh", "b5", "tw", "jp", "ja", "de"})
      dir.Write(std::string(file) + ".nls", std::string("67,") + file + "\n");
    Terminal t("\n\n", /*english_active=*/true);
    // The caller passes in the first two letters of the locale: "Ja" for Japanese, which comes
    // back as "jp", while "de" comes back as it was.
    std::string code = std::string(c.locale).substr(0, 2);
    LoadMessages(t.console, code, dir.path(), c.locale);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(t.Printed(67), std::string(c.code) + "|");
  }
}

TEST(LoadMessages, FirstCallTriesEveryDirectoryWithOneEndingBeforeTheNext) {
  struct Case {
    std::vector<std::string> files;  // below the scratch directory
    std::string loaded;
  };
  // A plain de.nls in the current directory beats de.nls;1 in the program directory, because one
  // ending is tried in both places before the next. Within one spelling the ending -1 comes before
  // a change of case: de.nls-1 wins over DE.NLS.
  const Case cases[] = {
      {{"prog/de.nls", "cwd/de.nls"}, "prog/de.nls"},
      {{"prog/de.nls;1", "cwd/de.nls"}, "cwd/de.nls"},
      {{"prog/de.nls-1", "prog/DE.NLS"}, "prog/de.nls-1"},
      {{"prog/DE.NLS-1", "cwd/dE.NLS"}, "prog/DE.NLS-1"},
      {{"cwd/DE.NLS;1"}, "cwd/DE.NLS;1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loaded);
    ScratchDir dir;
    dir.MakeDir("prog");
    dir.MakeDir("cwd");
    for (const std::string& file : c.files) dir.Write(file, "67," + file + "\n");
    InDirectory cwd(dir / "cwd");
    Terminal t("\n\n");
    std::string code = "De";
    LoadMessages(t.console, code, dir / "prog", "De");
    EXPECT_EQ(t.Printed(67), c.loaded + "|");
    EXPECT_EQ(code, "De");  // the case changes stay on a copy
  }
}

TEST(LoadMessages, NotFoundOnFirstAndOnLaterCalls) {
  ScratchDir dir;
  dir.MakeDir("prog");
  // The file is there, yet the later call below misses it: the current directory is searched on a
  // first call, not on a later one.
  dir.Write("cwd/xq.nls", "67,only in the current directory\n");
  InDirectory cwd(dir / "cwd");
  {
    Terminal t("", /*english_active=*/true);
    std::string code = "XQ";
    LoadMessages(t.console, code, dir / "prog", "XQ_yz");
    EXPECT_EQ(t.out.str(), std::string("\nUnable to locate the \"xq.nls\" message file for "
                                       "locale \"XQ_yz\"\n") +
                               kNoFurtherAttempt);
    EXPECT_EQ(t.catalogue.MessagesLoaded(), 0);
  }
  {
    // A first call leaves room for another try, and puts English in place so that messages can be
    // printed until then.
    Terminal t("");
    std::string code = "qx";
    LoadMessages(t.console, code, dir / "prog", "qx");
    EXPECT_EQ(t.out.str(),
              "\nUnable to locate message file on all known CD-ROM mount points.\n"
              "Another attempt will be made after you specify the location of the "
              "CD-ROM\n");
    EXPECT_EQ(t.catalogue.MessagesLoaded(), 0);
    EXPECT_EQ(t.catalogue.numrec(), 175);
  }
}

TEST(LoadMessages, LinesAreKeptAsWrittenAndInFileOrder) {
  ScratchDir dir;
  // The number before the first comma is the id and the rest is the text, kept with its blanks and
  // carriage return. "word" has no digits and gives id 0.
  dir.Write("de.nls",
            "  -3,negative\n"
            "word,no number\n"
            "+7,plus\n"
            "12,Text, with comma\r\n"
            "12,\n"
            "13, blanks \n"
            "20,twenty\n"
            "15,after a greater id\n"
            "67,ok");  // the last line needs no newline
  Terminal t("\n\n");
  std::string code = "de";
  LoadMessages(t.console, code, dir.path(), "de_DE");
  ASSERT_EQ(t.catalogue.MessagesLoaded(), 1);
  EXPECT_EQ(t.catalogue.numrec(), 9);
  EXPECT_EQ(t.Printed(-3), "negative|");
  EXPECT_EQ(t.Printed(0), "no number|");
  EXPECT_EQ(t.Printed(7), "plus|");
  EXPECT_EQ(t.Printed(12), "Text, with comma\r||");
  EXPECT_EQ(t.Printed(13), " blanks |");
  // Id 15 is stored, as the count of 9 shows, but stands after 20, where a lookup has already
  // ended.
  EXPECT_EQ(t.Printed(15), "");
  EXPECT_EQ(t.Printed(67), "ok|");
}

TEST(LoadMessages, LongLinesAndLargeFilesAreTakenWhole) {
  // About 3 MB in 1000 lines of more than 3000 characters, so a small fixed buffer for a line or
  // the file would cut something off.
  const std::string text(3000, 'x');
  std::string content;
  for (int id = 1; id <= 1000; ++id) content += std::to_string(id) + "," + text + "\n";
  ScratchDir dir;
  dir.Write("de.nls", content);
  Terminal t("\n\n");
  std::string code = "de";
  LoadMessages(t.console, code, dir.path(), "de_DE");
  ASSERT_EQ(t.catalogue.MessagesLoaded(), 1);
  EXPECT_EQ(t.catalogue.numrec(), 1000);
  EXPECT_EQ(t.Printed(1000), text + "|");
}

TEST(LoadMessages, BinaryGarbageNeverCrashes) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 50; ++round) {
    std::string content(static_cast<std::size_t>(random() % 4000), '\0');
    for (char& c : content) c = static_cast<char>(random() % 256);
    if (round % 2 == 0)  // give every line a comma now and then
      for (std::size_t i = 0; i < content.size(); i += 7) content[i] = ',';
    ScratchDir dir;
    dir.Write("de.nls", content);
    // With no input at all, a file that happens to parse is refused at the first question, and a
    // faulty one never gets that far; both end in English.
    Terminal t("");
    std::string code = "de";
    LoadMessages(t.console, code, dir.path(), "de_DE");
    EXPECT_EQ(t.catalogue.MessagesLoaded(), 0);  // refused or faulty
    EXPECT_EQ(t.catalogue.numrec(), 175);
  }
}

TEST(ParseMessageId, ReadsLikeAtoiWithinThirtyTwoBits) {
  struct Case {
    const char* text;
    std::int32_t id;
  };
  // Leading blanks and one sign are allowed and reading stops at the first other character, so "-
  // 3" gives 0. Values out of range become the nearest limit.
  const Case cases[] = {
      {"42", 42},
      {"  42", 42},
      {"\t-3", -3},
      {"+7", 7},
      {"12abc", 12},
      {"", 0},
      {"abc", 0},
      {"- 3", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"99999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMessageId(c.text), c.id) << c.text;
}

}  // namespace
}  // namespace installer

namespace installer {
namespace {

// The C locale under its other spellings names no language: English at
// once, with nothing looked for and nothing printed.
TEST(LoadMessagesCLocale, OtherSpellingsOfTheCLocaleAreEnglish) {
  for (const char* locale : {"C.UTF-8", "C.utf8", "POSIX"}) {
    testing_support::TestConsole t;
    // The fresh catalogue starts at -1, so the 0 below is the work of this call.
    Catalogue fresh;
    Console console(t.in, t.out, t.err, fresh);
    // This gives "C." or "PO", neither of which is a code for English, so the decision has to come
    // from the locale.
    std::string code = std::string(locale).substr(0, 2);
    LoadMessages(console, code, "/nonexistent", locale);
    EXPECT_EQ(fresh.MessagesLoaded(), 0) << locale;
    EXPECT_EQ(t.out.str(), "") << locale;
  }
}

}  // namespace
}  // namespace installer
