// The extraction commands of loading: whatever the distribution directory,
// the archive volumes and the member texts of the selection file hold, the
// extractor receives the archive path and every member name as one word
// each, unchanged, after "--no-unquote --" (or, for a long run, in the
// name list file).
//
// Input: two option bytes, the distribution directory up to the first
// newline, then the selection file.
//   byte 0: naming (0-5 plain with that name variant index, 6-8 compressed
//           with probe index 0-2); bit 7 makes loading probe a prepared
//           compressed medium (a directory whose name holds quotes, blanks
//           and '$') instead of the fuzzed directory
//   byte 1: bit 0 the list flag; bits 1-7 a small command limit for the
//           direct ExtractionCommand calls
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/exit.h"
#include "doubles/recording_runner.h"
#include "fuzz_support.h"
#include "medium/line_reader.h"
#include "medium/medium_names.h"
#include "medium/member_names.h"
#include "medium/toc_entry.h"
#include "operations/extraction_command.h"
#include "operations/loading.h"
#include "operations/name_list_file.h"
#include "shell_words.h"
#include "system/command_runner.h"
#include "system/shell_quote.h"

namespace {

using installer::ArchiveNaming;

// A volume run as loading forms it: consecutive lines of one volume, its
// member names with covered names left out.
struct Run {
  std::string volume;
  installer::MemberList members;
};

std::vector<std::string> ReadSelection(const std::string& path) {
  installer::LineReader reader(path);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  return lines;
}

std::vector<Run> VolumeRuns(const std::vector<std::string>& lines) {
  std::vector<Run> runs;
  for (const std::string& line : lines) {
    const std::string volume(installer::toc::Volume(installer::toc::WithoutNewline(line)));
    if (runs.empty() || runs.back().volume != volume) runs.push_back({volume, {}});
    for (const std::string& name : installer::MemberNames(line)) runs.back().members.Add(name);
  }
  return runs;
}

// The file the extractor is to read, as it is named on the medium.
std::string ArchivePath(const ArchiveNaming& naming, const std::string& directory,
                        const std::string& volume) {
  if (naming.probe_index < 0)
    return directory + "/" + volume +
           std::string(installer::kArchiveFileSuffixes.at(naming.name_variant_index));
  std::string ending(installer::kCompressedProbes.at(naming.probe_index).substr(2));
  if (naming.versioned) ending += installer::kVersionFileEndings.at(naming.name_variant_index);
  return directory + "/" + volume + ending;
}

std::string OptionWord(bool list) { return list ? "xvf" : "xf"; }

// Reads the words of one command and returns the member names it hands the
// extractor, after checking every word before them.
std::vector<std::string> MembersOf(const std::string& command, const ArchiveNaming& naming,
                                   const std::string& archive, bool list) {
  using fuzzing::Require;
  if (naming.probe_index < 0) {
    const std::optional<std::vector<std::string>> words = fuzzing::ReadWords(command);
    Require(words.has_value(), "a plain command is words of quoted data and fixed text");
    Require(words->size() >= 5,
            "a plain command has the program, option, archive, --no-unquote, --");
    Require((*words)[0] == "/bin/tar", "the extractor is /bin/tar");
    Require((*words)[1] == OptionWord(list), "the option word follows the list flag");
    Require((*words)[2] == archive, "the archive path reaches the extractor unchanged");
    Require((*words)[3] == "--no-unquote", "names are not unquoted");
    Require((*words)[4] == "--", "member names follow --");
    return {words->begin() + 5, words->end()};
  }
  // The compressed form: gunzip reads the archive, tar the pipe.
  const std::string head = "exec 4>&1; s=$( { { gunzip -c < ";
  const std::string middle =
      "; echo $? >&3; } | /bin/tar " + OptionWord(list) + " - --no-unquote --";
  const std::string tail = " >&4; } 3>&1 ) && [ \"$s\" = 0 ]";
  Require(command.starts_with(head), "a compressed command starts with gunzip");
  std::size_t at = head.size();
  const std::optional<std::string> word = fuzzing::ReadWord(command, at, " ;");
  Require(word.has_value() && *word == archive, "the archive path reaches gunzip unchanged");
  Require(command.compare(at, middle.size(), middle) == 0,
          "the archive word ends before the pipe into /bin/tar");
  at += middle.size();
  std::vector<std::string> members;
  while (command.compare(at, std::string::npos, tail) != 0) {
    Require(at < command.size() && command[at] == ' ', "member words are blank-separated");
    ++at;
    std::optional<std::string> member = fuzzing::ReadWord(command, at);
    Require(member.has_value(), "each member name is one quoted word");
    members.push_back(std::move(*member));
  }
  return members;
}

// The real interpreter's reading of a plain command: the program name
// replaced by a printf that writes each argument followed by a NUL.
void CheckThroughShell(const std::string& command, const std::string& archive,
                       const std::vector<std::string>& members, bool list) {
  const std::string program = "/bin/tar ";
  fuzzing::Require(command.starts_with(program), "a plain command runs /bin/tar");
  const std::string script = "printf '%s\\0' " + command.substr(program.size());
  std::string expected =
      OptionWord(list) + '\0' + archive + '\0' + "--no-unquote" + '\0' + "--" + '\0';
  for (const std::string& member : members) expected += member + '\0';
  const std::optional<std::string> printed = fuzzing::RunShell(script);
  fuzzing::Require(printed.has_value(), "/bin/sh runs the command");
  fuzzing::Require(*printed == expected, "/bin/sh hands each word on unchanged");
}

using testing_support::RecordingRunner;

// A compressed medium whose directory name needs quoting: one per probe.
std::string PreparedMedium(int probe_index) {
  const std::string directory =
      fuzzing::ScratchDirectory() + "/medium 'q' $HOME;*" + std::to_string(probe_index);
  static bool made[3] = {false, false, false};
  if (!made[probe_index]) {
    fuzzing::Require(mkdir(directory.c_str(), 0700) == 0, "a medium directory can be made");
    fuzzing::WriteFile(directory + "/" + std::string(installer::kCompressedProbes.at(probe_index)),
                       "");
    made[probe_index] = true;
  }
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzzing::Require;
  if (size < 2) return 0;
  const int naming_choice = (data[0] & 0x7f) % 9;
  const bool prepared_medium = (data[0] & 0x80) != 0;
  const bool list = (data[1] & 1) != 0;
  const std::size_t small_limit = 40 + static_cast<std::size_t>(data[1] >> 1) * 4;
  const auto [directory_line, selection] =
      fuzzing::SplitAt(fuzzing::AsText(data + 2, size - 2), "\n");
  // The directory comes from a C string (the answer to a question).
  std::string directory(directory_line.substr(0, directory_line.find('\0')));

  const std::string pak = fuzzing::ScratchDirectory() + "/selection";
  fuzzing::WriteFile(pak, selection);
  const std::vector<std::string> lines = ReadSelection(pak);
  const std::vector<Run> runs = VolumeRuns(lines);

  ArchiveNaming naming;
  if (naming_choice < 6)
    naming.name_variant_index = naming_choice;
  else
    naming.probe_index = naming_choice - 6;

  // Direct: every volume run, refused under a small limit only when its
  // text is longer.
  for (const Run& run : runs) {
    const std::string archive = ArchivePath(naming, directory, run.volume);
    const std::optional<std::string> full = installer::ExtractionCommand(
        naming, directory, run.volume, run.members.names(), list, std::string::npos);
    Require(full.has_value(), "without a limit every run gets its command");
    const std::optional<std::string> limited = installer::ExtractionCommand(
        naming, directory, run.volume, run.members.names(), list, small_limit);
    Require(limited.has_value() == (full->size() <= small_limit),
            "a command is refused exactly when its text outgrows the limit");
    Require(MembersOf(*full, naming, archive, list) == run.members.names(),
            "the command of a run names its members, in order, each once");
  }

  // Through loading: the commands it runs, one per volume run with members.
  if (prepared_medium) directory = PreparedMedium(naming_choice % 3);
  const ArchiveNaming detected =
      installer::DetectArchiveNaming(directory, naming.name_variant_index);
  fuzzing::Terminal terminal;
  RecordingRunner runner;
  try {
    installer::RunTAR(terminal.console, runner, directory, pak, fuzzing::ScratchDirectory(),
                      naming.name_variant_index, list);
  } catch (const installer::ExitRequest&) {
    Require(false, "loading ends normally when every command succeeds");
  }
  const std::string list_word =
      " -T " + installer::ShellQuote(installer::NameListPath(fuzzing::ScratchDirectory()));
  std::size_t next = 0;
  int shell_runs = 0;
  for (const Run& run : runs) {
    if (run.members.empty()) continue;
    Require(next < runner.shell_commands.size(), "every run with members gets a command");
    const std::vector<std::string>& listed = runner.name_lists[next];
    const std::string& command = runner.shell_commands[next++];
    const std::string archive = ArchivePath(detected, directory, run.volume);
    // The list form names the list file after "-T"; a member name of a
    // short command may hold the same characters, but only quoted.
    if (command.find(list_word) != std::string::npos) {
      Require(listed == run.members.names(), "the name list holds the members of the run");
      continue;
    }
    Require(MembersOf(command, detected, archive, list) == run.members.names(),
            "loading names the members of each run");
    // One real interpreter run per input keeps the pace up.
    if (detected.probe_index < 0 && shell_runs++ < 1)
      CheckThroughShell(command, archive, run.members.names(), list);
  }
  Require(next == runner.shell_commands.size(), "no command beyond the volume runs");
  return 0;
}
