#pragma once
// The extraction commands of a volume run: the text handed to the command
// interpreter that makes /bin/tar extract the run's members from the
// volume's archive, plain or through gunzip.

#include <optional>
#include <string>
#include <vector>

namespace installer {

// How the archives of one medium are named and read.
struct ArchiveNaming {
  // Position in kCompressedProbes of the probe name that opened, or -1 when
  // the archives are plain.
  int probe_index = -1;
  // Which suffix of kArchiveSuffixes plain archives carry (0 to 5).
  int name_variant_index = 0;
  // Whether the compressed archives carry the version ending of the name
  // variant (kVersionEndings) after the probe name's ending.
  bool versioned = false;
};

// Probes `distribution_directory` once for a compressed archive of volume
// 02 under the three probe names, in order; the first that opens for
// reading decides for every volume. When none opens and the table of
// contents' name ends in ";1" or "-1", the three names with that ending are
// probed next, in the same order.
ArchiveNaming DetectArchiveNaming(const std::string& distribution_directory,
                                  int name_variant_index);

// The archive path of `volume` as one interpreter word: the quoted
// directory, "/", the quoted volume and the fixed ending, run together.
std::string ArchiveWord(const ArchiveNaming& naming,
                        const std::string& distribution_directory,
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
                                             const std::vector<std::string>& members,
                                             bool list, std::size_t limit = kCommandLimit);

// The command that extracts the members named in the file `name_list`
// (each name followed by a NUL byte) from the archive of `volume`. Every
// name is taken verbatim: no option, no escape sequence, no wildcard.
std::string NameListCommand(const ArchiveNaming& naming,
                            const std::string& distribution_directory,
                            const std::string& volume, const std::string& name_list,
                            bool list);

}  // namespace installer
