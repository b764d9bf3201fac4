/*
 * Reads the record file and replaces it, through directory descriptors and names relative to them.
 * A write has two steps: the whole text goes to a temporary file that is synced, then a rename
 * puts that file in place, so a caller can do other work in between and still discard the staged
 * text. A read checks owner and mode before it parses, and each failure comes back as a status
 * with words. The writing calls return nullopt for success and a message otherwise.
 */
#include "record/record_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "medium/small_file.h"
#include "record/installer_directory.h"
#include "system/file_io.h"

namespace installer {

namespace {

// A record of a very large installation stays well below this.
constexpr std::size_t kRecordLimit = std::size_t{1} << 30;

std::string Failed(const std::string& name, const char* call, int error) {
  return name + ": " + call + ": " + std::strerror(error);
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  // A write may take fewer bytes than asked: if 4096 of 10000 go out, the next call starts at
  // offset 4096 and asks for 5904.
  while (done < text.size()) {
    const ssize_t wrote = Io().Write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write of zero bytes sets no errno, and the caller words its message from errno.
      if (wrote == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

RecordRead Problem(RecordRead::Status status, std::string problem,
                   std::string where = kRecordFileName) {
  RecordRead read;
  read.status = status;
  read.where = std::move(where);
  read.problem = std::move(problem);
  return read;
}

}  // namespace

std::optional<std::string> UntrustedBecause(const struct stat& status) {
  if (status.st_uid != 0 && status.st_uid != ::geteuid())
    return "owned by uid " + std::to_string(status.st_uid);
  // Mode 0666 has both bits and is reported as writable by others; 0664 gives the group's wording.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return (status.st_mode & S_IWOTH) != 0 ? "writable by others" : "writable by its group";
  return std::nullopt;
}

RecordRead ReadRecord(int installer_dir) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; O_NOFOLLOW makes a link an
  // error.
  const int fd =
      ::openat(installer_dir, kRecordFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return Problem(RecordRead::Status::kUnreadable, std::strerror(errno));
  }
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    // The open descriptor is judged, not the name, so the file judged is the one read even if the
    // name is given to another file meanwhile.
    if (auto why = UntrustedBecause(status)) {
      ::close(fd);
      return Problem(RecordRead::Status::kUntrusted, *why);
    }
  }
  const SmallFile file = ReadOpenFile(fd, kRecordLimit);
  ::close(fd);
  if (file.status != SmallFile::Status::kRead)
    return Problem(RecordRead::Status::kUnreadable,
                   file.error == EINVAL ? "not a regular file" : std::strerror(file.error));
  auto parsed = ParseRecord(file.text);
  if (auto* problem = std::get_if<RecordProblem>(&parsed))
    return Problem(problem->kind == RecordProblem::Kind::kUnknownVersion
                       ? RecordRead::Status::kUnknownVersion
                       : RecordRead::Status::kDamaged,
                   problem->Text());
  RecordRead read;
  read.status = RecordRead::Status::kRead;
  read.record = std::move(std::get<Record>(parsed));
  return read;
}

RecordRead ReadInstalledRecord(int install_dir) {
  const int dir = ::openat(install_dir, kInstallerDirectoryText,
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    if (errno == ENOENT) return {};
    return Problem(RecordRead::Status::kUnreadable,
                   errno == ENOTDIR || errno == ELOOP ? "not a directory" : std::strerror(errno),
                   kInstallerDirectoryText);
  }
  struct stat status {};
  std::optional<std::string> untrusted;
  if (::fstat(dir, &status) != 0) {
    // close may change errno, so it is saved first.
    const int error = errno;
    ::close(dir);
    return Problem(RecordRead::Status::kUnreadable, std::strerror(error), kInstallerDirectoryText);
  }
  // Whoever can write to the directory can replace the record in it, whatever the record's own
  // mode.
  if (auto why = UntrustedBecause(status)) {
    ::close(dir);
    return Problem(RecordRead::Status::kUntrusted, *why, kInstallerDirectoryText);
  }
  RecordRead read = ReadRecord(dir);
  ::close(dir);
  if (!read.where.empty()) read.where = std::string(kInstallerDirectoryText) + "/" + read.where;
  return read;
}

std::optional<std::string> StageRecord(int installer_dir, const Record& record) {
  const std::string text = RecordText(record);
  const std::string name = kRecordTemporaryName;
  // A stale file must go first, since O_EXCL below refuses a name that exists.
  if (::unlinkat(installer_dir, kRecordTemporaryName, 0) != 0 && errno != ENOENT)
    return Failed(name, "unlink", errno);
  const int fd = ::openat(installer_dir, kRecordTemporaryName,
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Failed(name, "open", errno);
  std::optional<std::string> failed;
  if (::fchmod(fd, 0644) != 0)  // whatever the umask
    failed = Failed(name, "chmod", errno);
  else if (!WriteAll(fd, text))
    failed = Failed(name, "write", errno);
  else if (::fsync(fd) != 0)
    failed = Failed(name, "fsync", errno);
  // Runs whatever failed before; its own error is reported when nothing earlier failed.
  if (Io().Close(fd) != 0 && !failed) failed = Failed(name, "close", errno);
  if (failed) ::unlinkat(installer_dir, kRecordTemporaryName, 0);
  return failed;
}

std::optional<std::string> InstallStagedRecord(int installer_dir) {
  if (::renameat(installer_dir, kRecordTemporaryName, installer_dir, kRecordFileName) != 0)
    return Failed(kRecordTemporaryName, "rename", errno);
  // If this sync fails, the new record is already in place although a message is returned.
  if (::fsync(installer_dir) != 0) return Failed(kInstallerDirectoryText, "fsync", errno);
  return std::nullopt;
}

std::optional<std::string> DiscardStagedRecord(int installer_dir) {
  if (::unlinkat(installer_dir, kRecordTemporaryName, 0) != 0 && errno != ENOENT)
    return Failed(kRecordTemporaryName, "unlink", errno);
  return std::nullopt;
}

std::optional<std::string> WriteRecord(int installer_dir, const Record& record) {
  if (auto failed = StageRecord(installer_dir, record)) return failed;
  // A failed rename leaves the staged file behind, until DiscardStagedRecord or the next
  // StageRecord removes it.
  return InstallStagedRecord(installer_dir);
}

std::optional<std::string> SetRecordAside(int installer_dir, std::string& aside) {
  for (unsigned number = 1;; ++number) {
    const std::string name = kRecordAsidePrefix + std::to_string(number);
    if (::renameat2(installer_dir, kRecordFileName, installer_dir, name.c_str(),
                    RENAME_NOREPLACE) == 0) {
      // Set before the sync, so the caller has the new name even when the sync fails.
      aside = name;
      if (::fsync(installer_dir) != 0) return Failed(kInstallerDirectoryText, "fsync", errno);
      return std::nullopt;
    }
    // Where the file system cannot rename without replacing, a second
    // name and then the first one's removal.
    if (errno == EINVAL &&
        ::linkat(installer_dir, kRecordFileName, installer_dir, name.c_str(), 0) == 0) {
      if (::unlinkat(installer_dir, kRecordFileName, 0) != 0)
        return Failed(kRecordFileName, "unlink", errno);
      aside = name;
      if (::fsync(installer_dir) != 0) return Failed(kInstallerDirectoryText, "fsync", errno);
      return std::nullopt;
    }
    // EEXIST, from the rename or from the link, means the number is taken: with 1 and 2 in use the
    // third pass tries 3. Any other error ends the search.
    if (errno != EEXIST) return Failed(kRecordFileName, "rename", errno);
  }
}

}  // namespace installer
