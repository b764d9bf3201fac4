/*
 * Tests how typed answers are read and sorted into classes. ReadAnswer takes lines from a console
 * in pieces of at most 511 characters, and gives nullopt once the input has ended. Classify,
 * IsNumber and strcmpe work on the text alone and are tried on literal strings.
 */
#include "console/answer.h"

#include <gtest/gtest.h>

#include "doubles/test_console.h"

namespace installer {
namespace {

TEST(Classify, EveryClassOnTheWholeAnswer) {
  struct Case {
    const char* answer;
    AnswerClass expected;
  };
  // Case is ignored and a shortened word is enough, as "Qui" for quit, but a longer one such as
  // "quitt" is not. Nothing is trimmed: a blank or carriage return around "yes" makes it kOther.
  const Case cases[] = {
      {"", AnswerClass::kEmpty},     {"q", AnswerClass::kQuit},      {"QUIT", AnswerClass::kQuit},
      {"Qui", AnswerClass::kQuit},   {"quitt", AnswerClass::kOther}, {"^", AnswerClass::kStepBack},
      {"^^", AnswerClass::kOther},   {"?", AnswerClass::kHelp},      {"y", AnswerClass::kYes},
      {"yE", AnswerClass::kYes},     {"YES", AnswerClass::kYes},     {" yes", AnswerClass::kOther},
      {"yes ", AnswerClass::kOther}, {"N", AnswerClass::kNo},        {"No", AnswerClass::kNo},
      {"nope", AnswerClass::kOther}, {" ", AnswerClass::kOther},     {"yes\r", AnswerClass::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(Classify(c.answer), c.expected) << '"' << c.answer << '"';
}

TEST(IsNumber, DigitsOnlyAndNotEmpty) {
  EXPECT_EQ(IsNumber(""), 0);
  EXPECT_EQ(IsNumber("+1"), 0);
  EXPECT_EQ(IsNumber("1 2"), 0);
  EXPECT_EQ(IsNumber("-1"), 0);
  // Leading zeros are allowed; signs and blanks are not.
  EXPECT_EQ(IsNumber("007"), 1);
}

TEST(Strcmpe, IgnoresCaseAndOrdersLikeLowerCase) {
  EXPECT_EQ(strcmpe("Yes", "yES"), 0);
  EXPECT_LT(strcmpe("ALL", "b"), 0);
  EXPECT_GT(strcmpe("b", "ALL"), 0);
  // A trailing blank counts as a difference.
  EXPECT_NE(strcmpe("a", "a "), 0);
}

TEST(ReadAnswer, SplitsLongLinesAndSeesEndOfInput) {
  // 600 characters come back as two answers, 511 and then the remaining 89.
  const std::string long_line(600, 'x');
  testing_support::TestConsole t("abc\n\n" + long_line + "\nlast");
  EXPECT_EQ(ReadAnswer(t.console), "abc");
  EXPECT_EQ(ReadAnswer(t.console), "");
  EXPECT_EQ(ReadAnswer(t.console), std::string(511, 'x'));
  EXPECT_EQ(ReadAnswer(t.console), std::string(89, 'x'));
  EXPECT_EQ(ReadAnswer(t.console), "last");
  EXPECT_EQ(ReadAnswer(t.console), std::nullopt);
}

TEST(ReadAnswer, ALineOfExactly511CharactersLeavesAnEmptyAnswer) {
  testing_support::TestConsole t(std::string(511, 'a') + "\n");
  EXPECT_EQ(ReadAnswer(t.console), std::string(511, 'a'));
  // The first answer stops just before the newline, which is then read as an empty line of its
  // own.
  EXPECT_EQ(ReadAnswer(t.console), "");
  EXPECT_EQ(ReadAnswer(t.console), std::nullopt);
}

}  // namespace
}  // namespace installer
