#pragma once
// The terminal the installer talks to: answers come from `in`, the dialogue
// goes to `out`, file error reports to `err`. Messages are printed through
// the catalogue; texts never reach a format string. A write error on `out`
// (a closed output, a full device, a broken pipe) is reported once on `err`
// and ends the run through exite(1); from then on output is dropped, so
// the orderly exit does not fail again.

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "messages/catalogue.h"
#include "messages/message_id.h"

namespace installer {

class Console {
 public:
  Console(std::istream& in, std::ostream& out, std::ostream& err, Catalogue& catalogue)
      : in_(in), out_(out), err_(err), catalogue_(catalogue) {}

  // Prints every line of message `id`, each followed by a newline. A page
  // holds 23 lines: before a 24th line is due, asks "More?"; any answer but
  // the empty answer or a yes word (end of input included) ends the message.
  void nprintf(MessageId id);
  // Prints every line of message `id` run together, with nothing added.
  void hprintf(MessageId id);
  // Reports the last system error for `name` on the error stream, in the
  // manner of perror: "name: error text".
  void perror(const std::string& name);

  // Writes text as it stands.
  Console& operator<<(std::string_view text);
  Console& operator<<(char c);
  Console& operator<<(long long number);
  void Flush();
  // True once a write to `out` has failed.
  bool output_failed() const { return output_failed_; }
  // An unattended run asks nothing: from here on no listing is paged and no
  // answer is read (standard input is never touched).
  void AskNothing() { ask_nothing_ = true; }
  bool asks_nothing() const { return ask_nothing_; }

  std::istream& in() { return in_; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }
  Catalogue& catalogue() { return catalogue_; }

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  Catalogue& catalogue_;
  bool output_failed_ = false;
  bool ask_nothing_ = false;

  // After a write to `out`: a failure is reported and ends the run.
  void CheckOutput();
};

// Answers are read and the paging question asked here, beside the
// console, since a long message pages through it.

// Flushes the console's output, then reads one answer: up to 511 characters
// or up to and including the newline, whichever comes first. The newline is
// removed, so the empty answer (a line holding only its newline) is the
// empty string. Returns nullopt at end of input when nothing was read, and
// at once when the console asks nothing.
std::optional<std::string> ReadAnswer(Console& console);

// The paging question "More?" [yes]. Returns true to go on with the
// listing (empty answer or a yes word), false to stop it (any other answer,
// and end of input). A console that asks nothing goes on without asking.
bool AskMore(Console& console, bool newline_before);

}  // namespace installer
