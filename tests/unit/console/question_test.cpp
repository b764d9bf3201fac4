/*
 * Checks the questions of the dialogue through scripted answers and captured output. Ask prints a
 * prompt with its marker, reads one line and sorts it into a Reply; a quit word there leads on to
 * the confirmation question, which either declines or ends the run. Quit2 repeats its question
 * until it gets a clear answer. A confirmed quit in Ask, or the end of the input in Ask or Quit2,
 * arrives as an ExitRequest that carries the status.
 */
#include "console/question.h"

#include <gtest/gtest.h>

#include "console/exit.h"
#include "doubles/test_console.h"

namespace installer {
namespace {

using testing_support::TestConsole;

const std::string kAreYouSure = "Are you sure you want to quit? [yes] ";
const std::string kQuitHelp =
    "\nEnter 'y' or 'yes' to terminate the installation procedure, \n"
    "'n' or 'no' to continue\n\n";

// What a call ended with: a result, or the orderly exit with a status.
struct Outcome {
  // One of the two is set: the result when the call returned, the status when it threw.
  std::optional<bool> result;
  std::optional<int> exit_status;
};

Outcome RunQuit2(Console& console) {
  try {
    return {Quit2(console), std::nullopt};
  } catch (const ExitRequest& request) {
    return {std::nullopt, request.status};
  }
}

TEST(Quit2, ConfirmsDeclinesOrAsksAgain) {
  struct Case {
    const char* name;
    std::string answers;
    Outcome expected;
    std::string output;
  };
  // Each repetition takes another line of the answers. With "nope" and then "n" the first line is
  // neither a yes nor a no word, so the question is printed twice before "n" declines.
  const Case cases[] = {
      {"empty answer quits", "\n", {true, {}}, kAreYouSure},
      {"yes word quits", "Ye\n", {true, {}}, kAreYouSure},
      {"step back declines", "^\n", {false, {}}, kAreYouSure},
      {"No declines", "No\n", {false, {}}, kAreYouSure},
      {"N declines", "N\n", {false, {}}, kAreYouSure},
      {"q asks again", "q\n\n", {true, {}}, kAreYouSure + kAreYouSure},
      {"nope asks again", "nope\nn\n", {false, {}}, kAreYouSure + kAreYouSure},
      {"a blank asks again", " \n\n", {true, {}}, kAreYouSure + kAreYouSure},
      {"? prints the help between newlines",
       "?\n\n",
       {true, {}},
       kAreYouSure + kQuitHelp + kAreYouSure},
      {"end of input ends the run", "", {{}, 1}, kAreYouSure},
      {"end of input after asking again", "maybe\n", {{}, 1}, kAreYouSure + kAreYouSure},
  };
  for (const Case& c : cases) {
    TestConsole t(c.answers);
    const Outcome outcome = RunQuit2(t.console);
    EXPECT_EQ(outcome.result, c.expected.result) << c.name;
    EXPECT_EQ(outcome.exit_status, c.expected.exit_status) << c.name;
    EXPECT_EQ(t.out.str(), c.output) << c.name;
  }
}

TEST(Ask, PrintsPromptAndMarkerAndClassifiesTheAnswer) {
  const Question mount{MessageId::kMountPrompt, " [/mnt/cdrom] ", true};
  const std::string prompt = "\nEnter CD-ROM mount point: [/mnt/cdrom] ";
  struct Case {
    const char* name;
    std::string answers;
    std::optional<Reply> reply;
    std::string text;
    std::optional<int> exit_status;
    std::string output;
  };
  // The second line of a quit row answers the confirmation. "Quit" and then "no" gives
  // kQuitDeclined with the first answer as text; a confirmed quit exits with 0, the end of the
  // input at either question with 1.
  const Case cases[] = {
      {"empty answer", "\n", Reply::kEmpty, "", {}, prompt},
      {"step back", "^\n", Reply::kStepBack, "^", {}, prompt},
      {"help", "?\n", Reply::kHelp, "?", {}, prompt},
      {"yes word", "YES\n", Reply::kYes, "YES", {}, prompt},
      {"no word", "n\n", Reply::kNo, "n", {}, prompt},
      {"a path", "/cd rom\n", Reply::kOther, "/cd rom", {}, prompt},
      {"a blank", " \n", Reply::kOther, " ", {}, prompt},
      {"declined quit", "Quit\nno\n", Reply::kQuitDeclined, "Quit", {}, prompt + kAreYouSure},
      {"confirmed quit", "q\n\n", {}, "", 0, prompt + kAreYouSure},
      {"end of input", "", {}, "", 1, prompt},
      {"end of input at the confirmation", "qu\n", {}, "", 1, prompt + kAreYouSure},
  };
  for (const Case& c : cases) {
    TestConsole t(c.answers);
    try {
      const Answered answered = Ask(t.console, mount);
      EXPECT_EQ(std::optional<Reply>(answered.reply), c.reply) << c.name;
      EXPECT_EQ(answered.text, c.text) << c.name;
      // Reaching this line means that Ask returned, so a row that expects an exit fails here; the
      // catch block makes the opposite check.
      EXPECT_FALSE(c.exit_status) << c.name;
    } catch (const ExitRequest& request) {
      EXPECT_EQ(std::optional<int>(request.status), c.exit_status) << c.name;
      EXPECT_FALSE(c.reply) << c.name;
    }
    EXPECT_EQ(t.out.str(), c.output) << c.name;
  }
}

TEST(Ask, NoNewlineBeforeThePromptUnlessAsked) {
  TestConsole t("\n");
  // The third member is left out here, which means no newline ahead of the prompt.
  Ask(t.console, Question{MessageId::kIsThisCorrect, " [yes] "});
  EXPECT_EQ(t.out.str(), "Is this correct? [yes] ");
}

TEST(AskMore, GoesOnOnlyOnAnEmptyAnswerOrAYesWord) {
  struct Case {
    std::string answers;
    bool goes_on;
  };
  // Quit words only end the listing here, without confirmation, and the end of the input counts as
  // a no instead of ending the run.
  const Case cases[] = {
      {"\n", true},   {"y\n", true},  {"YES\n", true}, {"q\n", false},    {"quit\n", false},
      {"n\n", false}, {"^\n", false}, {"?\n", false},  {"more\n", false}, {"", false},
  };
  for (const Case& c : cases) {
    TestConsole t(c.answers);
    bool goes_on = false;
    EXPECT_NO_THROW(goes_on = AskMore(t.console, false)) << '"' << c.answers << '"';
    EXPECT_EQ(goes_on, c.goes_on) << '"' << c.answers << '"';
    EXPECT_EQ(t.out.str(), "More? [yes] ");
  }
  TestConsole t("\n");
  AskMore(t.console, true);
  EXPECT_EQ(t.out.str(), "\nMore? [yes] ");
}

}  // namespace
}  // namespace installer
