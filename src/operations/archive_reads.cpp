/*
 * Reads archives on demand and keeps each result by volume, with one read at a time allowed to run
 * ahead on another thread. Prefetch starts that read; Get collects it, or reads in the calling
 * thread. The map and the pending slot have no lock, so both calls belong on one thread.
 */
#include "operations/archive_reads.h"

#include "operations/medium_checksums.h"
#include "operations/progress_line.h"
#include "system/signals.h"

namespace installer {

ArchiveReads::ArchiveReads(CommandRunner& runner, const ArchiveNaming& naming,
                           std::string directory, const MediumChecksums& checksums,
                           ProgressLine* progress)
    : runner_(runner),
      naming_(naming),
      directory_(std::move(directory)),
      checksums_(checksums),
      progress_(progress) {}

ArchiveReads::~ArchiveReads() {
  // Set before the wait, so that the read ends early; its thread uses this object's members and
  // must finish before they go.
  cancel_ = true;
  if (pending_) pending_->second.wait();
}

std::unique_ptr<ArchiveRead> ArchiveReads::Read(const std::string& volume) {
  const std::string name = ArchiveFileName(naming_, volume);
  auto read = std::make_unique<ArchiveRead>(directory_ + "/" + name);
  if (!read->file.is_open()) {
    read->error = read->file.path() + ": " + read->file.error();
    return read;
  }
  const MediumChecksums::Expected expected = checksums_.For(name, true);
  if (!expected.error.empty()) {
    read->error = expected.error;
    return read;
  }
  // With no checksum listed nothing is hashed, and the two empty strings compare equal below.
  read->contents = ReadArchive(runner_, read->file.fd(), compressed(), !expected.checksum.empty(),
                               cancel_, [this](std::uint64_t bytes) {
                                 if (progress_) progress_->Add(bytes);
                               });
  // A checksum that differs says most: the file is not the vendor's.
  if (read->contents.checksum != expected.checksum) {
    read->error = read->file.path() + ": checksum does not match the medium's list " +
                  checksums_.path() + ":" + std::to_string(expected.line);
  } else if (!read->contents.error.empty()) {
    read->error = read->file.path() + ": " + read->contents.error;
  }
  return read;
}

void ArchiveReads::Prefetch(const std::string& volume) {
  // A finished read still fills the slot until Get collects it; meanwhile other volumes are not
  // prefetched.
  if (pending_ || read_.count(volume) != 0) return;
  pending_.emplace(volume, std::async(std::launch::async, [this, volume] {
                     // Signals go to the main thread, which ends the run.
                     BlockSignalsInThisThread();
                     return Read(volume);
                   }));
}

const ArchiveRead& ArchiveReads::Get(const std::string& volume) {
  if (const auto found = read_.find(volume); found != read_.end()) return *found->second;
  if (pending_ && pending_->first == volume) {
    read_[volume] = pending_->second.get();
    // Frees the slot for the next Prefetch.
    pending_.reset();
  } else {
    read_[volume] = Read(volume);
  }
  // Failed reads are kept too, and no entry is removed, so the reference lasts as long as this
  // object.
  return *read_[volume];
}

}  // namespace installer
