#include "operations/loading.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "console/console.h"
#include "console/exit.h"
#include "console/file_failure.h"
#include "medium/archive_naming.h"
#include "medium/line_reader.h"
#include "medium/member_names.h"
#include "medium/toc_entry.h"
#include "operations/archive_file.h"
#include "operations/archive_staging.h"
#include "operations/commit_journal.h"
#include "operations/held_signal.h"
#include "operations/installer_directory.h"
#include "operations/listing_name.h"
#include "operations/medium_checksums.h"
#include "operations/member_choice.h"
#include "operations/placement.h"
#include "operations/progress_line.h"
#include "operations/recovery.h"
#include "operations/staging_area.h"
#include "operations/test_seams.h"
#include "system/signals.h"

namespace installer {

namespace {

// The progress line of the load under way, erased before anything else is
// written.
ProgressLine* g_progress = nullptr;

void EraseProgress() {
  if (g_progress) g_progress->Erase();
}

[[noreturn]] void FailLoading(Console& console) {
  EraseProgress();
  console << '\n';
  console.nprintf(MessageId::kLoadingFailed);
  exite(1);
}

// Names what stops the load on the error stream, then fails it.
[[noreturn]] void FailLoading(Console& console, const std::string& why) {
  EraseProgress();
  console.Flush();
  console.err() << why << '\n';
  FailLoading(console);
}

// One volume run: the consecutive entries of one archive volume.
struct VolumeRun {
  std::string volume;  // columns 65-66, fewer characters on a shorter line
  std::vector<std::string> names;
};

std::vector<VolumeRun> ReadRuns(Console& console, const std::string& selection_file) {
  LineReader reader(selection_file, ExitOnFailure(console));
  if (!reader.is_open()) ExitOnFileError(console, selection_file);
  std::vector<VolumeRun> runs;
  std::string line;
  while (reader.Next(line)) {
    const std::string volume(toc::Volume(toc::WithoutNewline(line)));
    if (runs.empty() || runs.back().volume != volume) runs.push_back({volume, {}});
    for (std::string& name : MemberNames(line)) runs.back().names.push_back(std::move(name));
  }
  reader.Close();
  return runs;
}

TocPaths ReadTocPaths(Console& console, const std::string& toc_path) {
  LineReader reader(toc_path, ExitOnFailure(console));
  if (!reader.is_open()) ExitOnFileError(console, toc_path);
  TocPaths paths;
  std::string line;
  while (reader.Next(line))
    if (!toc::IsModuleHeader(line)) paths.AddLine(line);
  reader.Close();
  return paths;
}

// The archive of one volume, and the volume runs that read it.
struct ArchiveUse {
  std::string volume;
  std::vector<std::size_t> runs;                // positions among all runs
  std::vector<std::vector<std::string>> names;  // each run's member names
};

// The archives a load reads, in the order of their first runs. A run that
// names no member extracts nothing and reads nothing.
std::vector<ArchiveUse> ArchivesOf(const std::vector<VolumeRun>& runs) {
  std::vector<ArchiveUse> archives;
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].names.empty()) continue;
    const auto [where, fresh] = index.emplace(runs[i].volume, archives.size());
    if (fresh) archives.push_back({runs[i].volume, {}, {}});
    ArchiveUse& archive = archives[where->second];
    archive.runs.push_back(i);
    archive.names.push_back(runs[i].names);
  }
  return archives;
}

// What the load reads: each archive once.
std::uint64_t BytesToRead(const std::vector<ArchiveUse>& archives, const ArchiveNaming& naming,
                          const std::string& directory) {
  std::uint64_t total = 0;
  for (const ArchiveUse& archive : archives) {
    struct stat status {};
    const std::string path = directory + "/" + ArchiveFileName(naming, archive.volume);
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
      total += static_cast<std::uint64_t>(status.st_size);
  }
  return total;
}

// Signals are watched from the first archive read until the load is done:
// the load notices one between its steps and ends itself.
class WatchedSignals {
 public:
  WatchedSignals() { WatchSignals(); }
  ~WatchedSignals() { End(); }
  WatchedSignals(const WatchedSignals&) = delete;
  WatchedSignals& operator=(const WatchedSignals&) = delete;
  // From here a signal ends the run at once.
  void End() {
    if (watching_) EndChild();
    watching_ = false;
  }

 private:
  bool watching_ = true;
};

// Descriptors held back while the load runs and given back before the
// staging directory is removed, so that a load that failed for want of
// descriptors (the limit on open files reached) can still remove it.
class DescriptorReserve {
 public:
  DescriptorReserve() {
    for (int& fd : fds_) fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~DescriptorReserve() { GiveBack(); }
  void GiveBack() {
    for (int& fd : fds_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
  DescriptorReserve(const DescriptorReserve&) = delete;
  DescriptorReserve& operator=(const DescriptorReserve&) = delete;

 private:
  // The removal holds one for each level it descends.
  int fds_[8];
};

// Said on the error stream when a signal ends the run once the load is
// complete.
constexpr std::string_view kLoadCompleteNotice =
    "install: the load was complete when a signal ended the run\n";

// A signal ended the load: its programs were ended and waited for, nothing
// was moved into place. An interrupt from the terminal ends it as a failed
// run; any other as the signal does, once the staging directory is gone.
[[noreturn]] void Stopped(Console& console, StagingArea& area, InstallerDirectory& own,
                          int signal_number) {
  if (signal_number == SIGINT) FailLoading(console);
  if (signal_number == SIGXCPU) FailLoading(console, "install: CPU time limit exceeded");
  area.Remove();
  own.Release();
  StartEnding(signal_number);
  EraseProgress();
  EndBySignal(console, signal_number);
}

// Moves everything planned into place, all or nothing: what it will do is
// written and synced in the installer's own directory first, so a run
// killed at any instant leaves a journal the next run plays back. Once the
// moves are made, the install directory's file system is synced before the
// journal goes: a load that says it finished is on the disk. Anything that
// fails undoes the commit and fails the load; a path the undo cannot
// restore is named, the journal kept.
void Commit(Console& console, InstallerDirectory& own, StagingArea& area, Placement& placement) {
  const int own_fd = own.fd();
  RemoveTree(own_fd, kParkName);
  if (::mkdirat(own_fd, kParkName, 0700) != 0)
    FailLoading(console, own.path() + "/" + kParkName + ": " + std::strerror(errno));
  const int park = ::openat(own_fd, kParkName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (park < 0) FailLoading(console, own.path() + "/" + kParkName + ": " + std::strerror(errno));
  struct Park {
    int own_fd, fd;
    ~Park() {
      ::close(fd);
      if (own_fd >= 0) RemoveTree(own_fd, kParkName);
    }
  } park_guard{own_fd, park};
  if (const std::string problem = placement.Prepare(park); !problem.empty())
    FailLoading(console, problem);
  Journal journal = placement.MakeJournal();
  journal.stagings.push_back(area.name());
  if (const std::string problem = WriteJournal(own_fd, journal); !problem.empty())
    FailLoading(console, own.install_path() + "/" + problem);
  std::vector<std::string> unrestored;
  std::string problem = placement.Carry(park, journal, KillAtStepForTest, unrestored);
  if (problem.empty() && ::syncfs(own.install_fd()) != 0) {
    problem = own.install_path() + ": the load could not be synced: " + std::strerror(errno);
    unrestored = UndoSteps(own.install_fd(), park, journal, journal.steps.size());
  }
  if (!problem.empty()) {
    EraseProgress();
    console.Flush();
    console.err() << problem << '\n';
    if (!unrestored.empty()) {
      for (const std::string& line : unrestored)
        console.err() << "install: " << own.install_path() << "/" << line << '\n';
      console.err() << "install: " << own.install_path()
                    << ": the failed load is not entirely undone; its journal stays in "
                    << own.path() << " for `install --recover` once the paths named are mended\n";
      park_guard.own_fd = -1;  // the park holds what is not restored
      FailLoading(console);
    }
    if (const std::string why = RemoveJournal(own_fd); !why.empty())
      console.err() << "install: " << own.install_path() << "/" << why << '\n';
    FailLoading(console);
  }
  if (const std::string why = RemoveJournal(own_fd); !why.empty())
    FailLoading(console, own.install_path() + "/" + why);
  area.Remove();
}

}  // namespace

void RunTAR(Console& console, CommandRunner& runner, const std::string& distribution_directory,
            const std::string& toc_path, const std::string& selection_file, int name_variant_index,
            bool list, bool progress, InstallerDirectory* own) {
  SetSignalNotice({});
  console << '\n';
  console.Flush();
  const std::vector<VolumeRun> runs = ReadRuns(console, selection_file);
  if (runs.empty()) return;
  const ArchiveNaming naming = DetectArchiveNaming(distribution_directory, name_variant_index);

  // A checksum list binds the medium: it must be usable and name every
  // archive the load reads, before anything is extracted.
  const MediumChecksums checksums(distribution_directory, name_variant_index);
  if (checksums.present()) {
    if (const std::string problem = checksums.Problem(); !problem.empty())
      FailLoading(console, problem);
    std::set<std::string> volumes;
    for (const VolumeRun& run : runs)
      if (!run.names.empty() && volumes.insert(run.volume).second)
        if (const auto expected = checksums.For(ArchiveFileName(naming, run.volume), true);
            !expected.error.empty())
          FailLoading(console, expected.error);
  }

  // Read only when a run holds a member that its entries do not name.
  std::optional<TocPaths> toc_paths;
  const auto toc = [&]() -> const TocPaths& {
    if (!toc_paths)
      toc_paths = ReadTocPaths(
          console, toc_path.starts_with('/') ? toc_path : distribution_directory + "/" + toc_path);
    return *toc_paths;
  };
  const std::vector<ArchiveUse> archives = ArchivesOf(runs);
  std::optional<ProgressLine> line;
  if (progress) line.emplace(console.err(), BytesToRead(archives, naming, distribution_directory));
  g_progress = line ? &*line : nullptr;
  struct Forget {
    ~Forget() { g_progress = nullptr; }
  } forget;
  const auto add_progress = [](std::uint64_t bytes) {
    if (g_progress) g_progress->Add(bytes);
  };

  // Everything is staged inside the install directory (the current
  // directory) before anything moves into place, under the lock of the
  // installer's own directory there.
  const int install_fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (install_fd < 0) FailLoading(console, std::string("install directory: ") + std::strerror(errno));
  struct CloseInstall {
    int fd;
    ~CloseInstall() { ::close(fd); }
  } close_install{install_fd};
  DescriptorReserve reserve;
  std::unique_ptr<InstallerDirectory> own_taken;
  if (own == nullptr) {
    own_taken = TakeInstallDirectory(console, install_fd, ".", true);
    own = own_taken.get();
  }
  StagingArea area(install_fd, own->fd());
  struct GiveBack {
    DescriptorReserve& reserve;
    ~GiveBack() { reserve.GiveBack(); }
  } give_back{reserve};  // before the area is removed
  if (!area.error().empty())
    FailLoading(console, "staging directory in the install directory: " + area.error());
  WatchedSignals watched;
  std::vector<StagedArchive> staged(archives.size());
  std::vector<int> staging_fds;
  for (std::size_t k = 0; k < archives.size(); ++k) {
    const std::string name = ArchiveFileName(naming, archives[k].volume);
    if (g_progress) g_progress->SetArchive(name);
    const ArchiveFile file(distribution_directory + "/" + name);
    if (!file.is_open()) FailLoading(console, file.path() + ": " + file.error());
    const MediumChecksums::Expected expected = checksums.For(name, true);
    if (!expected.error.empty()) FailLoading(console, expected.error);
    MemberChooser chooser(toc, archives[k].names);
    const int staging_fd = area.MakeArchiveDirectory(static_cast<int>(k));
    if (staging_fd < 0)
      FailLoading(console, "staging directory in the install directory: " + area.error());
    staging_fds.push_back(staging_fd);
    StagedArchive& archive = staged[k];
    archive = StageArchive(runner, file.fd(), naming.probe_index >= 0, !expected.checksum.empty(),
                           chooser, staging_fd, add_progress);
    if (archive.signal != 0) Stopped(console, area, *own, archive.signal);
    // A checksum that differs says most: the file is not the vendor's.
    if (archive.checksum != expected.checksum)
      FailLoading(console, file.path() + ": checksum does not match the medium's list " +
                               checksums.path() + ":" + std::to_string(expected.line));
    if (!archive.error.empty()) FailLoading(console, file.path() + ": " + archive.error);
    if (!archive.refused.empty()) FailLoading(console, file.path() + ": " + archive.refused);
    if (archive.program_failed) FailLoading(console);
    if (const std::optional<std::string> missing = chooser.Missing())
      FailLoading(console, *missing + ": not found in archive " + file.path() +
                               "; the table of contents names it: add it to the archive, or "
                               "take it out of the table of contents");
    int compare_signal = 0;
    const std::string problem = CompareStaging(staging_fd, archive, compare_signal);
    if (compare_signal != 0) Stopped(console, area, *own, compare_signal);
    if (!problem.empty()) FailLoading(console, file.path() + ": " + problem);
  }

  // The members of each volume run, in table-of-contents order.
  std::vector<std::vector<RunMember>> run_members(runs.size());
  for (std::size_t k = 0; k < archives.size(); ++k)
    for (const StagedMember& member : staged[k].members)
      for (const std::uint16_t run : member.runs)
        run_members[archives[k].runs[run]].push_back({static_cast<int>(k), &member});
  // Each of these steps takes a fraction of a second at 200,000 members: a
  // signal is looked for between them, and last before the commit.
  const auto stop_on_signal = [&] {
    if (const int signal_number = SignalEndingWork(); signal_number != 0)
      Stopped(console, area, *own, signal_number);
  };
  stop_on_signal();
  Placement placement(install_fd, staging_fds, run_members);
  stop_on_signal();
  if (const std::string problem = placement.Plan(); !problem.empty())
    FailLoading(console, problem);
  stop_on_signal();
  PauseBeforeCommitForTest();
  // Once the commit has begun, a signal waits for it and its sync.
  Commit(console, *own, area, placement);
  EraseProgress();
  area.Remove();
  // The load is complete and on the disk, and the install directory is
  // given up: a signal that came during the commit, or comes from here on
  // (the listing may wait on a full output), ends the run at once, saying
  // so.
  SetSignalNotice(kLoadCompleteNotice);
  watched.End();
  own->Release();
  HonourHeldSignal(console);
  if (list)
    for (const std::vector<RunMember>& run : run_members)
      for (const RunMember& member : run) console << ListingName(member.staged->member.name) << '\n';
  console << '\n';
  console.nprintf(MessageId::kLoadingFinished);
}

}  // namespace installer
