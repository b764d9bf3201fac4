/*
 * Carries out an unattended load, verification, removal or recovery and turns each outcome into an
 * exit status. RunUnattended reads the options, the selection text and then the medium, and has
 * RunWithWorkingFiles call UnattendedRun::Run, which writes the chosen packages to the PAK working
 * file and dispatches the operation on it. The selection text must be read before LocateMedium
 * changes the current directory. Failures before the working files exist are returned as a status,
 * those inside Run end through exite. g_made_directory shares a newly made install directory with
 * the signal cleanup.
 */
#include "dialogue/unattended_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "console/console.h"
#include "console/exit.h"
#include "console/file_failure.h"
#include "dialogue/medium_checks.h"
#include "dialogue/operation_dispatch.h"
#include "dialogue/run_frame.h"
#include "dialogue/unattended_command_line.h"
#include "medium/medium_names.h"
#include "medium/package_catalogue.h"
#include "medium/selection_by_title.h"
#include "operations/recovery.h"
#include "operations/space_estimate.h"
#include "selection/discovery.h"
#include "selection/module_index_cache.h"
#include "selection/package_answer.h"
#include "selection/package_selection.h"
#include "selection/selection_files.h"
#include "system/file_access.h"
#include "system/system_query.h"
#include "system/working_files.h"

namespace installer {

namespace {

// The install directory this run made, for a signal to remove again; empty
// when it made none.
char g_made_directory[4096];

// A fixed buffer and rmdir are both usable inside a signal handler, where a std::string might
// allocate. rmdir removes only an empty directory, so one that already holds files stays.
void RemoveMadeDirectory() {
  if (g_made_directory[0] != '\0') ::rmdir(g_made_directory);
}

// The status of a verification that found a selected path missing, apart
// from 1 (could not verify) and 2 (usage).
constexpr int kMissingStatus = 3;

// Flushing first keeps pending standard output ahead of the message when both streams go to the
// same terminal.
void SayError(Console& console, const std::string& message) {
  console.Flush();
  console.err() << "install: " << message << '\n';
}

[[noreturn]] void Fail(Console& console, const std::string& message) {
  SayError(console, message);
  exite(1);
}

// errno must still be that of the failed call, so build this text before making another call; as
// an argument to SayError it is ready before the flush there.
std::string SystemError(const std::string& name) { return name + ": " + std::strerror(errno); }

struct Medium {
  std::string distribution;
  int name_variant_index = 0;
};

// The distribution directory: `medium` itself when it holds a table of
// contents, else the one product directory below it. nullopt after saying
// why there is none.
std::optional<Medium> LocateMedium(Session& session, const std::string& medium) {
  Console& console = session.console;
  struct stat status {};
  if (::stat(medium.c_str(), &status) != 0) {
    SayError(console, SystemError(medium));
    return std::nullopt;
  }
  if (!S_ISDIR(status.st_mode)) {
    SayError(console, medium + ": not a directory");
    return std::nullopt;
  }
  // A negative variant index means that no name in kTocNames was found directly in `medium`.
  Medium found{medium, FindTocName(medium)};
  if (found.name_variant_index < 0) {
    DiscoveryMemory memory;
    const ProductWalk walk = FindProductDirectories(kTocNames, medium, memory);
    // A partial walk is refused rather than counted: an unreadable directory could hide a second
    // product, and the single one found would then be chosen wrongly.
    if (walk.failed) {
      SayError(console, medium +
                            ": a directory below it cannot be read, so its product "
                            "directories are not known");
      return std::nullopt;
    }
    if (walk.products.size() != 1) {
      std::string message = medium + ": no table of contents";
      if (walk.products.empty()) {
        message += " there nor below it";
      } else {
        message += ", and more than one product directory below it; name one with --medium:";
        for (const ProductDirectory& product : walk.products) message += "\n  " + product.path;
      }
      SayError(console, message);
      return std::nullopt;
    }
    found = Medium{walk.products.front().path, walk.products.front().name_variant_index};
  }
  // The table of contents is later opened by its bare name from kTocNames, which resolves only
  // while this is the current directory.
  if (!session.system.ChangeDirectory(found.distribution)) {
    SayError(console, SystemError(found.distribution));
    return std::nullopt;
  }
  found.distribution = session.system.CurrentDirectory().value_or(found.distribution);
  return found;
}

// Turns a choice made by title into the answer ApplyPackageChoice takes. WriteSelection skips
// kNothing before it gets here, so that case only completes the switch.
PackageChoice AnswerFor(const ModuleChoice& choice) {
  switch (choice.kind) {
    case ModuleChoice::Kind::kAll:
      return {PackageChoice::Kind::kAll, {}};
    case ModuleChoice::Kind::kNone:
    case ModuleChoice::Kind::kNothing:
      return {PackageChoice::Kind::kNone, {}};
    case ModuleChoice::Kind::kNumbers:
      break;
  }
  return {PackageChoice::Kind::kNumbers, choice.numbers};
}

// One run from catalogue to dispatch. It holds references to the session and the options, so both
// must outlive it; its two flags tell the frame's callbacks how far the run got.
class UnattendedRun {
 public:
  UnattendedRun(Session& session, const UnattendedOptions& options, std::string selection_text,
                Medium medium)
      : s_(session),
        options_(options),
        selection_text_(std::move(selection_text)),
        medium_(std::move(medium)),
        toc_path_(kTocNames[medium_.name_variant_index]) {}

  // The order matters. Resolving the selection first means a mistyped title fails before any
  // directory is made, and CheckSpace needs both the install directory and the PAK file that
  // WriteSelection fills.
  [[noreturn]] void Run() {
    CheckMediumOrExit(s_, medium_.distribution, toc_path_, medium_.name_variant_index);
    const ResolvedSelection resolved = Resolve();
    SettleInstallDirectory();
    WriteSelection(resolved);
    if (s_.mode == kLoad) CheckSpace();
    // Set beforehand because DispatchOperation does not come back here.
    dispatched_ = true;
    DispatchOperation(s_, Dispatched{medium_.distribution, toc_path_, medium_.name_variant_index,
                                     options_.install_directory, options_.list,
                                     kMissingStatus, options_.wait});
  }

  bool dispatched() const { return dispatched_; }
  bool made_directory() const { return made_directory_; }

 private:
  ResolvedSelection Resolve() {
    std::optional<PackageCatalogue> catalogue = ReadPackageCatalogue(toc_path_);
    if (!catalogue) ExitOnFileError(s_.console, toc_path_);
    if (catalogue->modules.empty()) Fail(s_.console, toc_path_ + ": no module 01");
    catalogue_ = std::move(*catalogue);
    const std::string name = SelectionFileName(options_.selection.value_or(""));
    const ParsedSelection parsed = ParseSelection(selection_text_, name);
    // Resolving goes on even after parse errors, so that one run reports the mistakes of both
    // steps together.
    ResolvedSelection resolved =
        ResolveSelection(catalogue_, parsed.lines, name,
                         s_.mode == kRemove ? SelectionUse::kRemoval : SelectionUse::kLoadOrVerify);
    if (parsed.errors.empty() && resolved.errors.empty()) return resolved;
    s_.console.Flush();
    for (const std::string& error : parsed.errors) s_.console.err() << "install: " << error << '\n';
    for (const std::string& error : resolved.errors)
      s_.console.err() << "install: " << error << '\n';
    exite(1);
  }

  // Load: a missing install directory is made, as a yes at the create
  // question makes it. Load and remove need to write in it.
  void SettleInstallDirectory() {
    const std::string& directory = options_.install_directory;
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
      // Only a load may go on without the directory, and only when it is missing; any other stat
      // error ends the run in every mode.
      if (errno != ENOENT || s_.mode != kLoad) Fail(s_.console, SystemError(directory));
      // Makes one level only, so a missing parent is an error here. The umask narrows the 0777.
      if (::mkdir(directory.c_str(), 0777) != 0)
        Fail(s_.console, "cannot create the install directory " + SystemError(directory));
      made_directory_ = true;
      // The longest path that fits has 4095 characters; size() + 1 copies its NUL as well.
      if (directory.size() < sizeof g_made_directory)
        std::memcpy(g_made_directory, directory.c_str(), directory.size() + 1);
    } else if (!S_ISDIR(status.st_mode)) {
      Fail(s_.console, directory + ": not a directory");
    }
    // A verification is let through without write access, so it can check a directory the user may
    // only read.
    if (s_.mode != kVerify && ::access(directory.c_str(), W_OK) != 0)
      Fail(s_.console, "no write access to the install directory " + SystemError(directory));
  }

  // The selection file, written module by module as the dialogue's module
  // loop writes it for the same answers.
  void WriteSelection(const ResolvedSelection& resolved) {
    const WorkingFiles& files = *s_.files;
    // Leaves PAK empty, since the loop below only appends to it; it stays empty when every module
    // is skipped.
    OutputFile(s_.console, files.PAK(), OutputFile::Mode::kReplace).Close();
    for (std::size_t i = 0; i < catalogue_.modules.size(); ++i) {
      const CatalogueModule& module = catalogue_.modules[i];
      // Not even the module's required software: the answer none would
      // still take a module that has no package to list.
      if (resolved.modules[i].kind == ModuleChoice::Kind::kNothing) continue;
      // The module came from the catalogue read earlier, so finding no lines for it now means the
      // table of contents has changed since.
      const int count = SelectModule(s_.console, indexes_, toc_path_, files.MOD(), module.number);
      if (count == 0) Fail(s_.console, toc_path_ + ": changed while it was read");
      // Marking comes before the choice because a line marked '*' continues the package above it
      // and takes no number of its own.
      MarkDuplicates(s_.console, files, count);
      ApplyPackageChoice(s_.console, files, count, module.listed_count(),
                         AnswerFor(resolved.modules[i]));
      AppendFile(s_.console, files.MOD(), files.PAK());
    }
  }

  void CheckSpace() {
    const std::int64_t needed = CalculateSize(s_.console, s_.files->PAK());
    const std::uint64_t available = KBAvailable(s_.console, s_.system, options_.install_directory);
    // Testing for zero or less first also protects the cast, which would turn a negative size into
    // a huge unsigned one.
    if (needed <= 0 || available >= static_cast<std::uint64_t>(needed)) return;
    char figures[128];
    // Both figures are in kilobytes: 1536 needed and 1024 available read "1.5 megabytes needed,
    // 1.0 available".
    std::snprintf(figures, sizeof figures, "%.1f megabytes needed, %.1f available",
                  static_cast<double>(needed) / 1024, static_cast<double>(available) / 1024);
    Fail(s_.console, "insufficient space to load the packages in " + options_.install_directory +
                         ": " + figures);
  }

  Session& s_;
  const UnattendedOptions& options_;
  std::string selection_text_;
  Medium medium_;
  std::string toc_path_;
  PackageCatalogue catalogue_;
  ModuleIndexCache indexes_;
  bool dispatched_ = false;
  bool made_directory_ = false;
};

// Returns the status instead of exiting, as no working files exist yet to clean up.
int UsageError(Console& console, const std::string& error) {
  console.Flush();
  console.err() << "install: " << error << '\n' << kUsageLine << '\n' << kUnattendedUsage;
  return 2;
}

}  // namespace

// Needs neither medium, selection nor working files, so it calls the recovery directly, without a
// RunFrame.
int RunRecovery(const std::vector<std::string>& arguments, Session& session) {
  Console& console = session.console;
  console.catalogue().UseEnglish();
  console.AskNothing();
  std::string error;
  const std::optional<RecoveryOptions> options = ReadRecoveryOptions(arguments, error);
  if (!options) return UsageError(console, error);
  const int status = RecoverInstallDirectory(console, options->install_directory, options->wait);
  console.Flush();
  return status;
}

int RunUnattended(const std::vector<std::string>& arguments, Session& session) {
  Console& console = session.console;
  console.catalogue().UseEnglish();
  console.AskNothing();
  // Keeps strerror texts and the decimal point in the space figures the same whatever the user's
  // environment.
  std::setlocale(LC_ALL, "C");
  std::string error;
  const std::optional<UnattendedOptions> options = ReadUnattendedOptions(arguments, error);
  if (!options) return UsageError(console, error);
  session.mode = options->mode;

  std::optional<std::string> start = session.system.CurrentDirectory();
  if (!start) {
    console.perror(".");
    return 1;
  }
  // Kept before LocateMedium moves away; a relative medium is joined to it, so "cd" given in /home
  // becomes "/home/cd".
  session.start_directory = *start;

  std::string selection_text;
  if (options->selection) {
    std::optional<std::string> text = ReadSelectionText(*options->selection);
    if (!text) {
      SayError(console, SystemError(SelectionFileName(*options->selection)));
      return 1;
    }
    selection_text = std::move(*text);
  }
  if (!SettleTrustedKeys(session)) return 1;
  std::optional<Medium> medium = LocateMedium(
      session, options->medium[0] == '/' ? options->medium
                                         : session.start_directory + "/" + options->medium);
  if (!medium) return 1;

  std::unique_ptr<WorkingFiles> files = MakeWorkingFiles(session);
  if (!files) return 1;
  // Forgets a path left by an earlier call, so a signal during this run cannot remove that
  // directory.
  g_made_directory[0] = '\0';
  UnattendedRun run(session, *options, std::move(selection_text), std::move(*medium));
  RunFrame frame;
  frame.signal_cleanup = RemoveMadeDirectory;
  // A failed load leaves no install directory it made: loading is all or
  // nothing, so the directory is empty again.
  frame.on_failure = [&] {
    // A directory that was there before the run is left alone, even when it is empty.
    if (run.made_directory()) ::rmdir(options->install_directory.c_str());
  };
  frame.say_exiting = [&] { return run.dispatched(); };
  const int status = RunWithWorkingFiles(
      session, *files, [&] { run.Run(); }, frame);
  // The outcome is settled, so a later signal must not remove the directory.
  g_made_directory[0] = '\0';
  return status;
}

}  // namespace installer
