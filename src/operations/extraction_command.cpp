#include "operations/extraction_command.h"

#include <cstdio>

#include "medium/medium_names.h"
#include "system/shell_quote.h"

namespace installer {

namespace {

// The fixed text before and after the arguments that name the members.
struct CommandFrame {
  std::string head;
  std::string tail;
};

CommandFrame FrameFor(const ArchiveNaming& naming, const std::string& archive, bool list) {
  const std::string option = list ? "xvf" : "xf";
  if (naming.probe_index < 0) return {"/bin/tar " + option + " " + archive, ""};
  // The interpreter reports only the status of a pipeline's last program,
  // and /bin/sh (dash) has no pipefail. So gunzip's status leaves through
  // descriptor 3 into the substitution, whose own status is tar's, while
  // tar's listing reaches the terminal through descriptor 4. The run
  // succeeds only when both programs did; a corrupt or truncated archive
  // thus fails it even when tar took what it was given.
  return {
      "exec 4>&1; s=$( { { gunzip -c < " + archive + "; echo $? >&3; } | /bin/tar " + option + " -",
      " >&4; } 3>&1 ) && [ \"$s\" = 0 ]"};
}

}  // namespace

std::string ArchiveWord(const ArchiveNaming& naming, const std::string& distribution_directory,
                        const std::string& volume) {
  // A compressed archive is named by the volume and the probe name's ending
  // (the probe name without its "02"), and the version ending when the
  // probe found it with one.
  std::string ending;
  if (naming.probe_index < 0) {
    ending = kArchiveSuffixes.at(naming.name_variant_index);
  } else {
    ending = kCompressedProbes.at(naming.probe_index).substr(2);
    if (naming.versioned) ending += kVersionEndings.at(naming.name_variant_index);
  }
  return ShellQuote(distribution_directory) + "/" + ShellQuote(volume) + ending;
}

std::optional<std::string> ExtractionCommand(const ArchiveNaming& naming,
                                             const std::string& distribution_directory,
                                             const std::string& volume,
                                             const std::vector<std::string>& members, bool list,
                                             std::size_t limit) {
  const CommandFrame frame =
      FrameFor(naming, ArchiveWord(naming, distribution_directory, volume), list);
  std::string command = frame.head + " --no-unquote --";
  if (command.size() + frame.tail.size() > limit) return std::nullopt;
  for (const std::string& member : members) {
    command += ' ';
    command += ShellQuote(member);
    if (command.size() + frame.tail.size() > limit) return std::nullopt;
  }
  command += frame.tail;
  return command;
}

std::string NameListCommand(const ArchiveNaming& naming, const std::string& distribution_directory,
                            const std::string& volume, const std::string& name_list, bool list) {
  const CommandFrame frame =
      FrameFor(naming, ArchiveWord(naming, distribution_directory, volume), list);
  return frame.head + " --null --verbatim-files-from --no-unquote -T " + ShellQuote(name_list) +
         frame.tail;
}

}  // namespace installer
