#include "operations/loading.h"

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <set>

#include "console/console.h"
#include "console/exit.h"
#include "console/file_failure.h"
#include "medium/archive_naming.h"
#include "medium/line_reader.h"
#include "medium/member_names.h"
#include "medium/toc_entry.h"
#include "operations/archive_reads.h"
#include "operations/held_signal.h"
#include "operations/linked_components.h"
#include "operations/medium_checksums.h"
#include "operations/member_choice.h"
#include "operations/member_extraction.h"
#include "operations/progress_line.h"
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

// Signals are held while a volume run's archive is read and extracted, as
// while any child process runs, so that what it did can be reported
// first; a signal held ends the run after it.
class HeldSignals {
 public:
  HeldSignals() { BeginChild(); }
  ~HeldSignals() { EndChild(); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

// Extracts one volume run from its archive.
void Extract(Console& console, CommandRunner& runner, const std::function<const TocPaths&()>& toc,
             ArchiveReads& archives, const VolumeRun& run, const std::string& next_volume,
             bool list) {
  console.Flush();
  {
    HeldSignals held;
    if (g_progress) g_progress->SetArchive(ArchiveFileName(archives.naming(), run.volume));
    const ArchiveRead& archive = archives.Get(run.volume);
    if (!archive.error.empty()) FailLoading(console, archive.error);
    const std::vector<TarMember>& members = archive.contents.members;
    const MemberChoice choice = ChooseMembers(toc, run.names, members);
    if (choice.missing)
      FailLoading(console, *choice.missing + ": not found in archive " + archive.file.path());
    if (const std::optional<LinkedName> linked = FirstMemberThroughLink(members, choice))
      FailLoading(console,
                  linked->name + ": not extracted: " + linked->link + " is a symbolic link");
    // The next archive is read while this one is extracted.
    if (!next_volume.empty()) archives.Prefetch(next_volume);
    if (!choice.chosen.empty()) {
      const auto progress = [](std::uint64_t bytes) {
        if (g_progress) g_progress->Add(bytes);
      };
      // A run that takes every member hands /bin/tar the open file itself.
      const ExtractionOutcome outcome =
          choice.chosen.size() == members.size()
              ? ExtractWhole(runner, archive.file.fd(), archives.compressed(), list, progress)
              : ExtractMembers(runner, archive.file.fd(), archives.compressed(), list, members,
                               choice.extract, progress);
      if (!outcome.succeeded) {
        if (!outcome.error.empty())
          FailLoading(console, archive.file.path() + ": " + outcome.error);
        FailLoading(console);
      }
    }
  }
  if (PendingSignal() != 0) EraseProgress();
  HonourHeldSignal(console);
}

// What a load reads: each archive once before it is extracted, and again
// for each run that extracts from it.
std::uint64_t BytesToRead(const std::vector<VolumeRun>& runs, const ArchiveNaming& naming,
                          const std::string& directory) {
  std::uint64_t total = 0;
  std::set<std::string> read;
  for (const VolumeRun& run : runs) {
    if (run.names.empty()) continue;
    struct stat status {};
    const std::string path = directory + "/" + ArchiveFileName(naming, run.volume);
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    total += read.insert(run.volume).second ? 2 * size : size;
  }
  return total;
}

}  // namespace

void RunTAR(Console& console, CommandRunner& runner, const std::string& distribution_directory,
            const std::string& toc_path, const std::string& selection_file, int name_variant_index,
            bool list, bool progress) {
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
  std::optional<ProgressLine> line;
  if (progress) line.emplace(console.err(), BytesToRead(runs, naming, distribution_directory));
  g_progress = line ? &*line : nullptr;
  struct Forget {
    ~Forget() { g_progress = nullptr; }
  } forget;
  ArchiveReads archives(runner, naming, distribution_directory, checksums, g_progress);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // A run that names no member extracts nothing.
    if (runs[i].names.empty()) continue;
    std::string next;
    for (std::size_t j = i + 1; j < runs.size() && next.empty(); ++j)
      if (!runs[j].names.empty() && runs[j].volume != runs[i].volume) next = runs[j].volume;
    Extract(console, runner, toc, archives, runs[i], next, list);
  }
  EraseProgress();
  console << '\n';
  console.nprintf(MessageId::kLoadingFinished);
}

}  // namespace installer
