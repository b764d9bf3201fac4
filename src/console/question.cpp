/*
 * Prints a question, reads one answer and maps its class to a Reply. Ask puts its question once
 * and leaves repeating to the caller; Quit2 repeats until an answer settles it. Both read through
 * ReadOrLeave, where a missing answer ends the run.
 */
#include "console/question.h"

#include "console/console.h"
#include "console/exit.h"

namespace installer {

namespace {

std::string ReadOrLeave(Console& console) {
  std::optional<std::string> answer = ReadAnswer(console);
  // ReadAnswer also returns nothing when the console asks nothing, so an unattended run that
  // reaches a question ends with status 1.
  if (!answer) exite(1);
  return *answer;
}
}  // namespace

Answered Ask(Console& console, const Question& question) {
  if (question.newline_before) console << '\n';
  console.hprintf(question.prompt);
  console << question.marker;
  std::string text = ReadOrLeave(console);
  switch (Classify(text)) {
    case AnswerClass::kQuit:
      // exite throws, so the return below is reached only after a declined quit.
      if (Quit2(console)) exite(0);
      return {Reply::kQuitDeclined, std::move(text)};
    case AnswerClass::kEmpty:
      return {Reply::kEmpty, std::move(text)};
    case AnswerClass::kStepBack:
      return {Reply::kStepBack, std::move(text)};
    case AnswerClass::kHelp:
      return {Reply::kHelp, std::move(text)};
    case AnswerClass::kYes:
      return {Reply::kYes, std::move(text)};
    case AnswerClass::kNo:
      return {Reply::kNo, std::move(text)};
    case AnswerClass::kOther:
      break;
  }
  return {Reply::kOther, std::move(text)};
}

bool Quit2(Console& console) {
  for (;;) {
    console.hprintf(MessageId::kAreYouSure);
    console << " [yes] ";
    const std::string text = ReadOrLeave(console);
    switch (Classify(text)) {
      case AnswerClass::kEmpty:
      case AnswerClass::kYes:
        return true;
      case AnswerClass::kNo:
      case AnswerClass::kStepBack:
        return false;
      case AnswerClass::kHelp:
        console << '\n';
        console.nprintf(MessageId::kQuitHelp);
        console << '\n';
        break;
      // Another quit word lands here too: "q" does not confirm, and the question is asked again.
      default:
        break;
    }
  }
}

}  // namespace installer
