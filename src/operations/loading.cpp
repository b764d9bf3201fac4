#include "operations/loading.h"

#include "dialogue/exit.h"
#include "distribution/line_reader.h"
#include "distribution/toc_entry.h"
#include "messages/console.h"
#include "operations/extraction_command.h"
#include "operations/held_signal.h"
#include "operations/member_names.h"
#include "system/command_runner.h"

namespace installer {

namespace {

constexpr int kLoadingFailed = 59;
constexpr int kLoadingFinished = 60;

[[noreturn]] void FailLoading(Console& console) {
  console << '\n';
  console.nprintf(kLoadingFailed);
  exite(1);
}

// The archive volume of an entry: columns 65-66, fewer characters on a
// line that ends sooner (its newline never counts).
std::string VolumeOf(std::string_view line) {
  return std::string(toc::Volume(toc::WithoutNewline(line)));
}

// One volume run: the consecutive entries of one archive volume.
struct VolumeRun {
  std::string volume;
  MemberList members;
};

void AddEntry(VolumeRun& run, std::string_view line) {
  for (const std::string& name : MemberNames(line)) run.members.Add(name);
}

// Runs the commands of one volume run, in order; the first that fails ends
// the run. A volume run that names no member runs nothing: a command
// without member names would extract the whole archive.
void Extract(Console& console, CommandRunner& runner, const ArchiveNaming& naming,
             const std::string& distribution_directory, const VolumeRun& run,
             bool list) {
  const std::optional<std::vector<std::string>> commands = ExtractionCommands(
      naming, distribution_directory, run.volume, run.members.names(), list);
  if (!commands) FailLoading(console);
  for (const std::string& command : *commands) {
    console.Flush();
    if (runner.RunShell(command) != 0) FailLoading(console);
    HonourHeldSignal(console);
  }
}

}  // namespace

void RunTAR(Console& console, CommandRunner& runner,
            const std::string& distribution_directory,
            const std::string& selection_file, int name_variant_index, bool list) {
  console << '\n';
  LineReader reader(console, selection_file);
  if (!reader.is_open()) {
    console.perror(selection_file);
    exite(1);
  }
  const ArchiveNaming naming =
      DetectArchiveNaming(distribution_directory, name_variant_index);

  std::string line;
  if (!reader.Next(line)) return;
  VolumeRun run{VolumeOf(line), {}};
  AddEntry(run, line);
  while (reader.Next(line)) {
    if (VolumeOf(line) != run.volume) {
      Extract(console, runner, naming, distribution_directory, run, list);
      run = VolumeRun{VolumeOf(line), {}};
    }
    AddEntry(run, line);
  }
  Extract(console, runner, naming, distribution_directory, run, list);
  reader.Close();
  console << '\n';
  console.nprintf(kLoadingFinished);
}

}  // namespace installer
