// The first half of the dialogue: where the medium is and which install
// directory to work in.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>

#include "console/console.h"
#include "console/exit.h"
#include "console/file_failure.h"
#include "console/translation.h"
#include "dialogue/dialogue.h"
#include "dialogue/medium_checks.h"
#include "dialogue/translation_check.h"
#include "medium/medium_names.h"
#include "operations/recovery.h"
#include "selection/discovery.h"
#include "system/system_query.h"

namespace installer {

namespace {
// Shown in the brackets of the mount prompt and taken when the answer is empty, so the offer and
// the effect cannot differ.
constexpr const char* kDefaultMountPoint = "/mnt/cdrom";

}  // namespace

// The result is joined text, not normalised: base /home/u with cd gives /home/u/cd, with ../cd
// gives /home/u/../cd, and an empty answer gives /home/u/ with its slash.
std::string Resolve(const std::string& base, const std::string& typed) {
  if (!typed.empty() && typed[0] == '/') return typed;
  return base + "/" + typed;
}

Answered Dialogue::Ask(MessageId prompt, const std::string& marker, bool newline_before) {
  // The namespace qualifier is needed, since inside the class a plain Ask would find this member
  // and hide the free function.
  return installer::Ask(s_.console, Question{prompt, marker, newline_before});
}

void Dialogue::ChangeDirectoryOrExit(const std::string& directory) {
  if (!s_.system.ChangeDirectory(directory)) {
    ExitOnFileError(s_.console, directory);
  }
}

State Dialogue::Start() {
  s_.console << '\n';
  s_.console.nprintf(MessageId::kHowToAnswer);
  return State::kMountPoint;
}

State Dialogue::MountPoint() {
  Console& console = s_.console;
  // An earlier pass may have left the process in a medium or an install directory; going back
  // makes a relative answer count from the start directory.
  s_.system.ChangeDirectory(s_.start_directory);
  const Answered answer =
      Ask(MessageId::kMountPrompt, std::string(" [") + kDefaultMountPoint + "] ", true);
  switch (answer.reply) {
    case Reply::kQuitDeclined:
      return State::kMountPoint;
    case Reply::kStepBack:
      // There is no earlier question: a step back asks to quit.
      if (Quit2(console)) exite(0);
      return State::kMountPoint;
    case Reply::kHelp:
      console << '\n';
      console.nprintf(MessageId::kMountHelp);
      return State::kMountPoint;
    case Reply::kEmpty:
      distribution_ = kDefaultMountPoint;
      break;
    default:
      distribution_ = answer.text;
      break;
  }

  // The answer may still be relative here. Changing into it tests it and also sets up the "."
  // look-up and the CurrentDirectory call that follow.
  if (!s_.system.ChangeDirectory(distribution_)) {
    console.hprintf(MessageId::kCannotLocateMount);
    console << " \"" << distribution_ << "\".\n";
    return State::kMountPoint;
  }

  // A table of contents from the command line wins over one found in the mount directory, and the
  // scan runs only when neither exists. Index 0 is a valid find; only a negative one means none.
  if (s_.toc_argument) {
    toc_path_ = *s_.toc_argument;
    name_variant_index_ = NameVariantOfPath(toc_path_);
  } else if (const int found = FindTocName("."); found >= 0) {
    name_variant_index_ = found;
    toc_path_ = std::string(kTocNames[found]);
  } else {
    const DiscoveryResult scan = ScanCD(
        console, s_.mode, kTocNames, Resolve(s_.start_directory, distribution_), discovery_memory_);
    // Stored before the outcome is known, which does no harm: each path back to the question sets
    // it again before it is used.
    name_variant_index_ = scan.name_variant_index;
    if (scan.outcome == DiscoveryOutcome::kSteppedBack) return State::kMountPoint;
    if (scan.outcome != DiscoveryOutcome::kChosen) {
      console.hprintf(MessageId::kUnrecognisedMedium);
      console << " \"" << distribution_ << "\"\n\n";
      console.nprintf(MessageId::kSpecifyMedium);
      return State::kMountPoint;
    }
    // The scan may settle on a directory other than the one typed, so the process must move there
    // before SettleDistribution asks where it is.
    if (!s_.system.ChangeDirectory(scan.directory)) {
      console.hprintf(MessageId::kCannotLocateMount);
      console << " \"" << scan.directory << "\".\n";
      return State::kMountPoint;
    }
    distribution_ = scan.directory;
    toc_path_ = std::string(kTocNames[name_variant_index_]);
  }
  SettleDistribution();
  return State::kInstallDirectory;
}

void Dialogue::SettleDistribution() {
  // Turns a relative answer into an absolute path, which later steps need once the process has
  // changed directory again.
  distribution_ = s_.system.CurrentDirectory().value_or(distribution_);
  // Must precede LoadMessages: a medium that fails ends the run here, before a translation is
  // looked for on it.
  CheckMediumOrExit(s_, distribution_, toc_path_, name_variant_index_);
  if (s_.console.catalogue().MessagesLoaded() != 0 || strcmpe(s_.language_code, "en") == 0) return;
  TranslationCheck check(s_, distribution_, name_variant_index_);
  LoadMessages(s_.console, s_.language_code, distribution_, s_.locale_name, &check);
  // With English still active the locale goes back to C, so that it matches the texts shown.
  if (s_.console.catalogue().MessagesLoaded() == 0) s_.locale_name = "C";
  std::setlocale(LC_ALL, s_.locale_name.c_str());
  // Has to follow the LC_ALL call, which sets the numeric category too; numbers keep the decimal
  // point in every language.
  std::setlocale(LC_NUMERIC, "C");
}

State Dialogue::InstallDirectory() {
  Console& console = s_.console;
  s_.system.ChangeDirectory(s_.start_directory);
  const Answered answer = Ask(MessageId::kInstallPrompt, " [" + s_.start_directory + "] ", true);
  switch (answer.reply) {
    case Reply::kQuitDeclined:
      return State::kInstallDirectory;
    case Reply::kStepBack:
      return State::kMountPoint;
    case Reply::kHelp:
      console << '\n';
      console.nprintf(ForMode(MessageId::kInstallHelpLoad, s_.mode));
      return State::kInstallDirectory;
    case Reply::kEmpty:
      install_typed_ = s_.start_directory;
      break;
    default:
      // A lone dot is replaced so that messages show the real directory name.
      install_typed_ = answer.text == "." ? s_.start_directory : answer.text;
      break;
  }
  // Every check of one asking takes the answer from the start directory,
  // as the user meant it.
  install_ = Resolve(s_.start_directory, install_typed_);
  // Only a load may create its directory; other modes go on to the check, where a missing one is
  // refused. Any failed change leads to the create question, so an existing but closed directory
  // is turned back there when mkdir fails.
  if (s_.mode == kLoad && !s_.system.ChangeDirectory(install_)) {
    console << '\n';
    console.hprintf(MessageId::kDoesNotExist);
    console << ' ' << install_typed_ << '\n';
    return State::kCreate;
  }
  return State::kCheckInstallDirectory;
}

State Dialogue::Create() {
  Console& console = s_.console;
  const Answered answer = Ask(MessageId::kCreatePrompt, " [yes] ", false);
  switch (answer.reply) {
    case Reply::kNo:
      return State::kInstallDirectory;
    case Reply::kEmpty:
    case Reply::kYes:
      // Makes one level only: with /a missing, /a/b fails and the install directory is asked for
      // again. The umask narrows the 0777.
      if (mkdir(install_.c_str(), 0777) != 0) {
        console.hprintf(MessageId::kCannotCreate);
        console << ' ' << install_typed_ << '\n';
        return State::kInstallDirectory;
      }
      return State::kCheckInstallDirectory;
    default:
      return State::kCreate;
  }
}

State Dialogue::CheckInstallDirectory() {
  Console& console = s_.console;
  if (access(install_.c_str(), W_OK) != 0) {
    console.hprintf(MessageId::kNoWriteAccess);
    console << " \"" << install_typed_ << "\"\n";
    return State::kInstallDirectory;
  }
  if (!s_.system.ChangeDirectory(install_)) {
    console.hprintf(MessageId::kCannotChange);
    console << ' ' << install_typed_ << '\n';
    return State::kInstallDirectory;
  }
  // From here install_ is the directory as the system names it, while install_typed_ keeps the
  // user's wording for messages.
  install_ = s_.system.CurrentDirectory().value_or(install_);
  // A load interrupted there is undone before anything of the
  // install directory is looked at (under its lock, given up again until
  // the operation).
  if (s_.mode != kVerify) {
    // Opens the directory just entered rather than its path, so the descriptor and the working
    // directory are the same place. If this fails the recovery is passed over, and
    // DispatchOperation opens the directory again before a load or removal.
    const int install_fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (install_fd >= 0) {
      struct CloseInstall {
        int fd;
        ~CloseInstall() { ::close(fd); }
      } close_install{install_fd};
      // The result is not kept, so it is destroyed at the end of this statement, while the
      // descriptor is still open.
      TakeInstallDirectory(console, install_fd, install_, true);
    }
  }
  return State::kModuleLoop;
}

}  // namespace installer
