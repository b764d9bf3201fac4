#include "operations/loading.h"

#include "console/console.h"
#include "console/exit.h"
#include "console/file_failure.h"
#include "medium/line_reader.h"
#include "medium/member_names.h"
#include "medium/toc_entry.h"
#include "operations/archive_checksum.h"
#include "operations/extraction_command.h"
#include "operations/held_signal.h"
#include "operations/linked_components.h"
#include "operations/name_list_file.h"
#include "system/command_runner.h"

namespace installer {

namespace {

[[noreturn]] void FailLoading(Console& console) {
  console << '\n';
  console.nprintf(MessageId::kLoadingFailed);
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
  MemberList members;            // the names the command hands on
  std::vector<std::string> all;  // every name, covered ones included
};

void AddEntry(VolumeRun& run, std::string_view line) {
  for (const std::string& name : MemberNames(line)) {
    run.members.Add(name);
    run.all.push_back(name);
  }
}

// Fails the load before the command runs when a name of the run (a covered
// one included: its directory brings it) would be written through a
// symbolic link standing in the install directory.
void RefuseWritingThroughLinks(Console& console, const VolumeRun& run) {
  const std::optional<LinkedName> linked = FirstNameThroughLink(run.all);
  if (!linked) return;
  console.Flush();
  console.err() << linked->name << ": not extracted: " << linked->link << " is a symbolic link\n";
  FailLoading(console);
}

// Runs one command; a failure ends the load. The name list, if any, goes
// before anything else happens, a held signal included.
void RunCommand(Console& console, CommandRunner& runner, const std::string& command,
                const std::string& name_list = "") {
  console.Flush();
  const int status = runner.RunShell(command);
  if (!name_list.empty()) RemoveNameList(name_list);
  if (status != 0) FailLoading(console);
  HonourHeldSignal(console);
}

// Extracts one volume run with one command. A volume run that names no
// member runs nothing: a command without member names would extract the
// whole archive. Names too many for one command text reach the extractor
// through the name list file. The archive of `next_volume`, the volume of
// the run that follows (empty for the last), is checked while this one is
// extracted.
void Extract(Console& console, CommandRunner& runner, const ArchiveNaming& naming,
             const std::string& distribution_directory, const std::string& working_directory,
             const VolumeRun& run, bool list, ArchiveChecksums& checksums,
             const std::string& next_volume) {
  if (run.members.empty()) return;
  if (!checksums.Check(run.volume)) FailLoading(console);
  RefuseWritingThroughLinks(console, run);
  if (!next_volume.empty() && next_volume != run.volume) checksums.Start(next_volume);
  if (const std::optional<std::string> command = ExtractionCommand(
          naming, distribution_directory, run.volume, run.members.names(), list)) {
    RunCommand(console, runner, *command);
    return;
  }
  const std::string name_list = NameListPath(working_directory);
  std::string error;
  if (!WriteNameList(name_list, run.members.names(), error)) {
    console.Flush();
    console.err() << name_list << ": " << error << '\n';
    FailLoading(console);
  }
  RunCommand(console, runner,
             NameListCommand(naming, distribution_directory, run.volume, name_list, list),
             name_list);
}

}  // namespace

void RunTAR(Console& console, CommandRunner& runner, const std::string& distribution_directory,
            const std::string& selection_file, const std::string& working_directory,
            int name_variant_index, bool list) {
  console << '\n';
  LineReader reader(selection_file, ExitOnFailure(console));
  if (!reader.is_open()) {
    ExitOnFileError(console, selection_file);
  }
  const ArchiveNaming naming = DetectArchiveNaming(distribution_directory, name_variant_index);
  ArchiveChecksums checksums(console, runner, naming, distribution_directory);

  std::string line;
  if (!reader.Next(line)) return;
  VolumeRun run{VolumeOf(line), {}, {}};
  AddEntry(run, line);
  while (reader.Next(line)) {
    if (VolumeOf(line) != run.volume) {
      Extract(console, runner, naming, distribution_directory, working_directory, run, list,
              checksums, VolumeOf(line));
      run = VolumeRun{VolumeOf(line), {}, {}};
    }
    AddEntry(run, line);
  }
  Extract(console, runner, naming, distribution_directory, working_directory, run, list, checksums,
          "");
  reader.Close();
  console << '\n';
  console.nprintf(MessageId::kLoadingFinished);
}

}  // namespace installer
