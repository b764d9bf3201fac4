// The second half of the dialogue: the module loop, the summary of the
// packages chosen, the confirmation, the space check, the listing question
// and the operation of the mode.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "console/console.h"
#include "console/exit.h"
#include "console/file_failure.h"
#include "dialogue/dialogue.h"
#include "dialogue/operation_dispatch.h"
#include "medium/line_reader.h"
#include "medium/module_headers.h"
#include "medium/toc_entry.h"
#include "operations/space_estimate.h"
#include "selection/package_selection.h"
#include "system/file_access.h"
#include "system/system_query.h"
#include "system/working_files.h"

namespace installer {

namespace {
// Modules are numbered with two digits: 99 is the last that can exist.
constexpr int kLastModule = 99;
constexpr int kSummaryPageLines = 20;

// Divides by 1024 and keeps one decimal: 1536 kilobytes are printed as 1.5.
void PrintMegabytes(Console& console, MessageId message, double kilobytes) {
  char figure[64];
  std::snprintf(figure, sizeof figure, " %.1f\n", kilobytes * (1.0 / 1024));
  console.hprintf(message);
  console << figure;
}
}  // namespace

// Each round selects in one module. A result of 0 from InstallModule adds the round's choices in
// MOD to those in PAK and moves on; any other result steps back a module.
State Dialogue::ModuleLoop() {
  const WorkingFiles& files = *s_.files;
  // Confirmation and Listing can lead back here, so the choices of an earlier pass are deleted
  // before new ones are appended.
  UnlinkFile(files.PAK());
  ChangeDirectoryOrExit(distribution_);
  PrintHeader(s_.console, toc_path_);
  int module = 1;
  while (module <= kLastModule) {
    const int count = SelectModule(s_.console, module_indexes_, toc_path_, files.MOD(), module);
    if (count == 0) break;
    if (InstallModule(s_.console, files, s_.mode, count) == 0) {
      AppendFile(s_.console, files.MOD(), files.PAK());
      ++module;
      continue;
    }
    // Stepping back from module 3 takes module 2's choices out again and asks for module 2 anew;
    // stepping back from module 1 leaves the loop for the install directory question.
    if (--module == 0) return State::kInstallDirectory;
    RemoveModule(s_.console, files, module);
  }
  return State::kSummary;
}

// Lists the chosen packages by module. Every return leads to the confirmation, also when nothing
// was chosen or the user stops the paging, so stopping cuts the list short but leaves the
// selection as it is.
State Dialogue::Summary() {
  Console& console = s_.console;
  const std::string& pak = s_.files->PAK();
  struct stat status {};
  if (StatFile(pak, &status) != 0) {
    ExitOnFileError(console, pak);
  }
  if (status.st_size == 0) {
    console << '\n';
    console.nprintf(MessageId::kNoPackageSelected);
    return State::kConfirmation;
  }
  LineReader selection(pak, ExitOnFailure(console));
  console << "\n\n";
  console.nprintf(MessageId::kSelectionComplete);
  console << std::string(26, '-') << '\n';
  console.nprintf(ForMode(MessageId::kChosenLoad, s_.mode));

  ModuleHeaders headers(toc_path_);
  int lines = 4;
  // ModuleLoop counts from 1, so "00" matches no chosen module and the first entry shown fetches
  // its heading.
  std::string current = "00";
  ModuleHeading heading;
  // The paging question of the summary: true to go on.
  auto page = [&] {
    // Asked before printing, once more than 20 lines are counted. A heading printed at a count of
    // 20 brings it to 22, so the question comes before the next title, and the count starts again
    // at 1.
    if (lines <= kSummaryPageLines) return true;
    if (!AskMore(console, true)) return false;
    lines = 1;
    return true;
  };
  std::string entry;
  while (selection.Next(entry)) {
    // Entries with another flag are passed over before their module is looked at, so a module with
    // no 'O' entry gets no heading.
    if (toc::PackageFlag(entry) != 'O') continue;
    if (toc::ModuleNumber(entry) != current) {
      current = std::string(toc::ModuleNumber(entry));
      std::optional<ModuleHeading> found = headers.Heading(current);
      if (!found) {
        ExitOnFileError(console, toc_path_);
      }
      heading = std::move(*found);
      if (!page()) return State::kConfirmation;
      // Two lines: the empty one and the heading.
      lines += 2;
      console << '\n' << heading.line;
    }
    if (!page()) return State::kConfirmation;
    // An entry that does not belong under the heading is neither printed nor counted.
    if (ListedUnderHeading(heading, entry)) {
      console << '\t' << toc::WithoutNewline(toc::Title(entry)) << '\n';
      ++lines;
    }
  }
  return State::kConfirmation;
}

// An empty answer takes the offered yes. Only a load goes through the space check; the other modes
// go straight to the listing step.
State Dialogue::Confirmation(bool arriving) {
  if (arriving) s_.console << '\n';
  const Answered answer = Ask(MessageId::kIsThisCorrect, " [yes] ", false);
  switch (answer.reply) {
    case Reply::kStepBack:
    case Reply::kNo:
      return State::kModuleLoop;
    case Reply::kEmpty:
    case Reply::kYes:
      return s_.mode == kLoad ? State::kSpaceCheck : State::kListing;
    default:
      return State::kConfirmationAgain;
  }
}

State Dialogue::SpaceCheck() {
  Console& console = s_.console;
  const std::int64_t needed = CalculateSize(console, s_.files->PAK());
  const std::uint64_t available = KBAvailable(console, s_.system, install_);
  console << '\n';
  PrintMegabytes(console, MessageId::kTotalSize, static_cast<double>(needed));
  PrintMegabytes(console, MessageId::kAvailableSpace, static_cast<double>(available));
  // The sign is tested first: a negative size cast to unsigned would become a huge number and look
  // like a lack of space. With 2048 KB needed and 1024 available, 2.0 and 1.0 are printed and the
  // user is asked whether to load anyway.
  if (needed <= 0 || available >= static_cast<std::uint64_t>(needed)) return State::kListing;
  console << '\n';
  console.nprintf(MessageId::kInsufficientSpace);
  return State::kLoadAnyway;
}

// Declining to quit counts as yes here and goes on with the load; an empty answer takes the
// offered no and leads to the restart question.
State Dialogue::LoadAnyway() {
  const Answered answer = Ask(MessageId::kLoadAnywayPrompt, " [no] ", false);
  switch (answer.reply) {
    case Reply::kQuitDeclined:
    case Reply::kYes:
      return State::kListing;
    case Reply::kHelp:
      s_.console << '\n';
      s_.console.nprintf(MessageId::kLoadAnywayHelp);
      s_.console << '\n';
      return State::kLoadAnyway;
    case Reply::kEmpty:
    case Reply::kNo:
      return State::kRestart;
    default:
      return State::kLoadAnyway;
  }
}

State Dialogue::Restart() {
  // The selection goes before the question is asked, so whatever the answer, no earlier choices
  // are left to return to.
  UnlinkFile(s_.files->PAK());
  const Answered answer = Ask(MessageId::kRestartPrompt, " [no] ", false);
  switch (answer.reply) {
    case Reply::kHelp:
      s_.console << '\n';
      s_.console.nprintf(MessageId::kRestartHelp);
      s_.console << '\n';
      return State::kRestart;
    case Reply::kEmpty:
    case Reply::kNo:
      // exite ends the run by an exception, so control does not fall into the next case.
      exite(0);
    case Reply::kYes:
      return State::kInstallDirectory;
    default:
      return State::kRestart;
  }
}

// Arriving clears the flag a former pass may have set. A verification is then dispatched at once,
// without the question; a repeated question skips this part.
State Dialogue::Listing(bool arriving) {
  if (arriving) {
    s_.console << '\n';
    list_flag_ = 0;
    if (s_.mode == kVerify) return State::kDispatch;
  }
  const bool load = s_.mode == kLoad;
  const Answered answer =
      Ask(load ? MessageId::kListLoadPrompt : MessageId::kListRemovePrompt, " [no] ", false);
  switch (answer.reply) {
    case Reply::kStepBack:
      return State::kModuleLoop;
    case Reply::kHelp:
      s_.console << '\n';
      s_.console.nprintf(load ? MessageId::kListLoadHelp : MessageId::kListRemoveHelp);
      return State::kListingAgain;
    case Reply::kEmpty:
    case Reply::kNo:
      list_flag_ = 0;
      return State::kDispatch;
    case Reply::kYes:
      list_flag_ = 1;
      return State::kDispatch;
    default:
      return State::kListingAgain;
  }
}

void Dialogue::Dispatch() {
  // The listing flag is passed as Listing last left it.
  DispatchOperation(
      s_, Dispatched{distribution_, toc_path_, name_variant_index_, install_, list_flag_ != 0});
}

}  // namespace installer
