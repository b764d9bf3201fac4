/*
 * Checks archives against the medium's checksum list by running sha256sum through the command
 * interpreter, in the foreground or ahead of time. The first Check loads the list; until then
 * Start does nothing. Start may then launch one child for a coming archive, and the Check of that
 * archive collects its status instead of running the command again. Names that need no further
 * check are kept in checked_, which both methods consult first.
 */
#include "operations/archive_checksum.h"

#include <sys/wait.h>

#include <cstring>

#include "console/console.h"
#include "medium/archive_naming.h"
#include "operations/held_signal.h"
#include "system/command_runner.h"
#include "system/shell_quote.h"

namespace installer {

namespace {
// The statuses of ChecksumCommand.
constexpr int kMismatch = 1;
}  // namespace

// Command substitution strips the final newline, so the output is compared as a whole with the
// checksum, two blanks and "-". A failed redirection or sha256sum leaves with 2, which keeps
// status 1 for a real difference.
std::string ChecksumCommand(const std::string& archive_word, const std::string& checksum) {
  // sha256sum names standard input "-"; the interpreter opens the archive,
  // so no name passes through sha256sum's own escaping.
  return "sum=$(sha256sum < " + archive_word +
         ") || exit 2; [ \"$sum\" = " + ShellQuote(checksum + "  -") + " ]";
}

// The console and runner are held by reference and must outlive this object, whose destructor may
// still use the runner. The at() call throws if the name variant index is out of range.
ArchiveChecksums::ArchiveChecksums(Console& console, CommandRunner& runner,
                                   const ArchiveNaming& naming,
                                   const std::string& distribution_directory)
    : console_(console),
      runner_(runner),
      naming_(naming),
      directory_(distribution_directory),
      list_path_(distribution_directory + "/" +
                 std::string(kChecksumListNames.at(naming.name_variant_index))) {}

ArchiveChecksums::~ArchiveChecksums() { FinishStarted(); }

void ArchiveChecksums::FinishStarted() {
  if (!started_) return;
  runner_.FinishShell(started_->handle);
  started_.reset();
}

void ArchiveChecksums::Start(const std::string& volume) {
  if (started_ || !list_ || !ListUsable()) return;
  const std::string name = ArchiveFileName(naming_, volume);
  if (checked_.count(name) != 0) return;
  const ChecksumList::Lookup lookup = list_->list.Find(name);
  // Conflicting entries are passed over silently here; Check reports them when the archive's turn
  // comes.
  if (lookup.result != ChecksumList::Lookup::Result::kNamed) return;
  console_.Flush();
  const int handle = runner_.StartShell(
      ChecksumCommand(ArchiveWord(naming_, directory_, volume), lookup.checksum));
  // Without a child, Check runs the command itself.
  if (handle >= 0) started_ = Started{name, handle};
}

// The loaded result is kept even when it is unusable, so its errors are printed once while every
// later call still returns false.
bool ArchiveChecksums::ListUsable() {
  if (!list_) {
    list_ = LoadChecksumList(list_path_);
    if (list_->status == LoadedChecksumList::Status::kUnreadable)
      console_.err() << list_path_
                     << ": cannot read the medium's checksum list: " << std::strerror(list_->error)
                     << '\n';
    for (std::size_t line : list_->malformed_lines)
      console_.err() << list_path_ << ':' << line
                     << ": not a checksum line in the format of sha256sum\n";
  }
  return list_->status != LoadedChecksumList::Status::kUnreadable && list_->malformed_lines.empty();
}

bool ArchiveChecksums::Check(const std::string& volume) {
  const std::string name = ArchiveFileName(naming_, volume);
  if (checked_.count(name) != 0) return true;
  // What the dialogue printed comes before any report and before the child.
  console_.Flush();
  if (!ListUsable()) return false;
  const ChecksumList::Lookup lookup = list_->list.Find(name);
  const std::string archive = directory_ + "/" + name;
  switch (lookup.result) {
    case ChecksumList::Lookup::Result::kNotNamed:
      // An archive the list does not name is recorded too, so a repeated Check returns at once.
      checked_.insert(name);
      return true;
    case ChecksumList::Lookup::Result::kConflicting:
      console_.err() << list_path_ << ':' << lookup.line << ": the list gives " << archive
                     << " more than one checksum\n";
      return false;
    case ChecksumList::Lookup::Result::kNamed:
      break;
  }
  int status = 0;
  if (started_ && started_->name == name) {
    status = runner_.FinishShell(started_->handle);
    started_.reset();
  } else {
    // The status of that other check is dropped and its name is not recorded, so a later Check of
    // it runs the command anew.
    FinishStarted();  // for an archive no run reads next after all
    status = runner_.RunShell(
        ChecksumCommand(ArchiveWord(naming_, directory_, volume), lookup.checksum));
  }
  if (status == 0) {
    HonourHeldSignal(console_);
    checked_.insert(name);
    return true;
  }
  // Only a normal exit with status 1 means a mismatch. A negative status, a child ended by a
  // signal, or another exit status such as 2 is reported as a checksum that could not be computed.
  if (status > 0 && WIFEXITED(status) && WEXITSTATUS(status) == kMismatch)
    console_.err() << archive << ": checksum does not match the medium's list " << list_path_ << ':'
                   << lookup.line << '\n';
  else
    console_.err() << archive << ": checksum could not be computed with sha256sum\n";
  return false;
}

}  // namespace installer
