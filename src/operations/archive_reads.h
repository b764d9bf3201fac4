#pragma once
// The archives one load reads, each opened and read once, before anything is
// extracted from it: its members, and its checksum where the medium's list
// asks for one. The next archive can be read while the current one is
// extracted, from its own open file.

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "medium/archive_naming.h"
#include "operations/archive_contents.h"
#include "operations/archive_file.h"

namespace installer {

class CommandRunner;
class MediumChecksums;
class ProgressLine;

// One archive, opened and read.
struct ArchiveRead {
  explicit ArchiveRead(std::string path) : file(std::move(path)) {}
  ArchiveFile file;
  ArchiveContents contents;
  // Why nothing may be extracted from it (it cannot be opened or read, or
  // its checksum differs from the list's); empty when all is well.
  std::string error;
};

class ArchiveReads {
 public:
  // Each byte read is told to `progress`, when there is one.
  ArchiveReads(CommandRunner& runner, const ArchiveNaming& naming, std::string directory,
               const MediumChecksums& checksums, ProgressLine* progress);
  // Stops a read still running and waits for it.
  ~ArchiveReads();
  ArchiveReads(const ArchiveReads&) = delete;
  ArchiveReads& operator=(const ArchiveReads&) = delete;

  // The archive of `volume`, read: at once when it was read before, after
  // a read started by Prefetch, or read now.
  const ArchiveRead& Get(const std::string& volume);
  // Starts reading the archive of `volume` beside what the caller does
  // next, unless it was read or a read is running.
  void Prefetch(const std::string& volume);
  bool compressed() const { return naming_.probe_index >= 0; }
  const ArchiveNaming& naming() const { return naming_; }

 private:
  std::unique_ptr<ArchiveRead> Read(const std::string& volume);

  CommandRunner& runner_;
  ArchiveNaming naming_;
  std::string directory_;
  const MediumChecksums& checksums_;
  std::map<std::string, std::unique_ptr<ArchiveRead>> read_;
  std::optional<std::pair<std::string, std::future<std::unique_ptr<ArchiveRead>>>> pending_;
  ProgressLine* progress_;
  std::atomic<bool> cancel_{false};
};

}  // namespace installer
