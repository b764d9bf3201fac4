#pragma once
// The extraction commands of a volume run: the text handed to the command
// interpreter that makes /bin/tar extract the run's members from the
// volume's archive, plain or through gunzip.

#include <optional>
#include <string>
#include <vector>

#include "medium/archive_naming.h"

namespace installer {

// The archive path of `volume` as one interpreter word: the quoted
// directory, "/", the quoted volume and the fixed ending, run together.
std::string ArchiveWord(const ArchiveNaming& naming, const std::string& distribution_directory,
                        const std::string& volume);

// The longest command text handed to the interpreter: a buffer of 51,200
// bytes with its terminator.
inline constexpr std::size_t kCommandLimit = 51199;

// The command that extracts `members` (in order) from the archive of
// `volume` with their names in its text, or nullopt when the text would
// be longer than `limit`. Option word "xvf" when `list`, else "xf". The
// names follow "--", so a name beginning with '-' is a name, and
// "--no-unquote", so a backslash in a name is a backslash.
std::optional<std::string> ExtractionCommand(const ArchiveNaming& naming,
                                             const std::string& distribution_directory,
                                             const std::string& volume,
                                             const std::vector<std::string>& members, bool list,
                                             std::size_t limit = kCommandLimit);

// The command that extracts the members named in the file `name_list`
// (each name followed by a NUL byte) from the archive of `volume`. Every
// name is taken verbatim: no option, no escape sequence, no wildcard.
std::string NameListCommand(const ArchiveNaming& naming, const std::string& distribution_directory,
                            const std::string& volume, const std::string& name_list, bool list);

}  // namespace installer
