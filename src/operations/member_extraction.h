#pragma once
// Extracts the chosen members of an archive with /bin/tar, in one pass: the
// archive's open file is read once more, through gunzip when it is
// compressed, and /bin/tar reads on its standard input exactly the chosen
// members, whole, each with its own headers, and the end of the archive.
// It extracts and lists what it is given, and nothing else, in the time of
// one pass over the archive.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "medium/tar_parser.h"

namespace installer {

class CommandRunner;

struct ExtractionOutcome {
  bool succeeded = false;
  // Why the extraction failed, when the installer knows it (a program that
  // failed has said so itself); empty otherwise.
  std::string error;
};

// Extracts, into the current directory, the members of the archive open as
// `fd` whose `extract` flag is set. `members` is what the archive held when
// it was read before; should it hold anything else now, the extraction is
// stopped and fails. "xvf" lists the names when `list`, else "xf".
// `progress`, if set, is told how many more bytes of the file were read.
ExtractionOutcome ExtractMembers(CommandRunner& runner, int fd, bool compressed, bool list,
                                 const std::vector<TarMember>& members,
                                 const std::vector<bool>& extract,
                                 const std::function<void(std::uint64_t)>& progress = {});

// Extracts every member of the archive open as `fd` into the current
// directory: /bin/tar reads the open file itself (through gunzip when
// `compressed`), from its start. For a run that takes the whole archive,
// there is nothing to leave out and nothing to pass through the installer.
ExtractionOutcome ExtractWhole(CommandRunner& runner, int fd, bool compressed, bool list,
                               const std::function<void(std::uint64_t)>& progress = {});

}  // namespace installer
