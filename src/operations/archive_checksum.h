#pragma once
// Before loading extracts anything from an archive, the archive is checked
// against the medium's checksum list, when the medium carries one that
// names it: once per run and archive, by the system's sha256sum run through
// the command interpreter. A medium without the list loads unchecked.

#include <optional>
#include <set>
#include <string>

#include "medium/checksum_list.h"
#include "operations/extraction_command.h"

namespace installer {

class Console;
class CommandRunner;

// The command text that succeeds exactly when the archive at
// `archive_word` (one interpreter word, as ArchiveWord gives it) has the
// checksum `checksum`: status 1 when it differs, 2 when it could not be
// computed (the archive cannot be opened, sha256sum is missing or fails).
std::string ChecksumCommand(const std::string& archive_word, const std::string& checksum);

class ArchiveChecksums {
 public:
  // The list is looked for in `distribution_directory` under the name of
  // the table of contents' convention (`naming.name_variant_index`).
  ArchiveChecksums(Console& console, CommandRunner& runner, const ArchiveNaming& naming,
                   const std::string& distribution_directory);
  // Waits for a check still running.
  ~ArchiveChecksums();
  ArchiveChecksums(const ArchiveChecksums&) = delete;
  ArchiveChecksums& operator=(const ArchiveChecksums&) = delete;

  // Checks the archive of `volume`, unless this run checked it before.
  // True when it matches, when the medium carries no list, or when the list
  // does not name the archive. False, after a line on the error stream,
  // when its checksum does not match, cannot be computed, or the list cannot
  // be used for it (unreadable, a line that is not a checksum line, two
  // different checksums for the archive): a list that is there but cannot
  // be trusted fails the load rather than letting it go unchecked.
  bool Check(const std::string& volume);

  // Starts checking the archive of `volume` (the next one to be read) so
  // that it runs beside the extraction that comes first, when the list
  // names it and it was not checked; Check(volume) then takes the result.
  // Does nothing when a check is running already or the list was not read.
  void Start(const std::string& volume);

 private:
  // Reads the list at the first check; false when it is unusable.
  bool ListUsable();
  // Waits for the started check and forgets it.
  void FinishStarted();

  // A check running beside the extraction.
  struct Started {
    std::string name;  // the archive's file name
    int handle;
  };

  Console& console_;
  CommandRunner& runner_;
  ArchiveNaming naming_;
  std::string directory_;
  std::string list_path_;
  std::optional<LoadedChecksumList> list_;
  std::set<std::string> checked_;  // archive file names that matched
  std::optional<Started> started_;
};

}  // namespace installer
