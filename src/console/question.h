#pragma once
// The one way every dialogue question is asked: prompt, default marker,
// one answer, classified. The callers state only what each class does.

#include <string>

#include "console/answer.h"
#include "messages/message_id.h"

namespace installer {

class Console;

struct Question {
  MessageId prompt;    // printed with hprintf
  std::string marker;  // printed right after the prompt, e.g. " [yes] "
  bool newline_before = false;
};

enum class Reply {
  kEmpty,
  kQuitDeclined,  // a quit word, and the user declined the quit confirmation
  kStepBack,
  kHelp,
  kYes,
  kNo,
  kOther,
};

struct Answered {
  Reply reply;
  std::string text;  // the answer as typed
};

// Asks `question` once. A quit word leads to the quit confirmation: a
// confirmed quit ends the run through exite(0); a declined one returns
// kQuitDeclined. End of input ends the run through exite(1): the job was
// not done, and a question must never repeat forever.
Answered Ask(Console& console, const Question& question);

// The quit confirmation. Returns true when the user confirms; false when
// the user declines. End of input ends the run through exite(1).
bool Quit2(Console& console);

}  // namespace installer
