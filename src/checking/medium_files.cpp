/*
 * Opens medium files relative to one directory descriptor held for the object's life, and sorts
 * each attempt into a status that NotReadBecause can put into words. Open does the opening and the
 * type check; OpenAsPresented tries it first and, only for a missing name without a slash, looks
 * for a directory entry with the same key and opens that. The name helpers work on text alone.
 */
#include "checking/medium_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "checking/file_type.h"
#include "medium/checksum_list.h"
#include "system/beneath.h"
#include "system/path_components.h"

namespace installer::checking {

// A failed open is not reported here: it leaves fd_ negative, and each later Open then gives
// kError with EBADF.
MediumFiles::MediumFiles(const std::string& directory)
    : directory_(directory), fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

MediumFiles::~MediumFiles() {
  if (fd_ >= 0) ::close(fd_);
}

MediumFile MediumFiles::Open(const std::string& name) const {
  MediumFile file;
  file.name = name;
  if (fd_ < 0) {
    file.status = MediumFile::Status::kError;
    file.error = EBADF;
    return file;
  }
  // The type is known only after opening, so O_NONBLOCK is needed to keep a FIFO with no writer
  // from stalling the open.
  const int fd = OpenBeneath(fd_, name, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    file.error = errno;
    // ENOTDIR counts as missing as well: it is what "a/b" gives when "a" is a regular file.
    file.status = errno == EXDEV                        ? MediumFile::Status::kOutside
                  : errno == ENOENT || errno == ENOTDIR ? MediumFile::Status::kMissing
                                                        : MediumFile::Status::kError;
    return file;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    file.status = MediumFile::Status::kError;
    // Saved before the close, which may change errno.
    file.error = errno;
    ::close(fd);
    return file;
  }
  file.type = status.st_mode & S_IFMT;
  if (!S_ISREG(status.st_mode)) {
    file.status = MediumFile::Status::kNotRegular;
    ::close(fd);
    return file;
  }
  file.status = MediumFile::Status::kOpened;
  file.fd = fd;
  return file;
}

MediumFile MediumFiles::OpenAsPresented(const std::string& name) const {
  MediumFile file = Open(name);
  // The scan below covers just the top directory, whose entries hold no slash, so a longer name
  // could not match there.
  if (file.status != MediumFile::Status::kMissing || name.find('/') != std::string::npos)
    return file;
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(directory_.c_str()), ::closedir);
  if (!stream) return file;
  const std::string key = PresentationKey(name);
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string other = entry->d_name;
    // The match goes through Open again and so gets the same checks, and the result carries the
    // name found. The first match in directory order wins.
    if (other != "." && other != ".." && PresentationKey(other) == key) return Open(other);
  }
  return file;
}

bool LeavesMedium(std::string_view name) {
  if (!name.empty() && name.front() == '/') return true;
  for (std::string_view component : PathComponents(name))
    if (component == "..") return true;
  return false;
}

std::string MediumName(std::string_view name) {
  std::string kept;
  for (std::string_view component : PathComponents(name)) {
    if (!kept.empty()) kept += '/';
    kept += component;
  }
  return kept;
}

std::string PresentationKey(std::string_view name) {
  std::string key = PresentedName(name);
  // One full stop is dropped at most, and the size test keeps a key of "." from becoming empty.
  if (key.size() > 1 && key.back() == '.') key.pop_back();
  return key;
}

std::string NotReadBecause(const MediumFile& file) {
  switch (file.status) {
    case MediumFile::Status::kOutside:
      return "leads out of the medium: not read";
    case MediumFile::Status::kNotRegular:
      return std::string("is ") + TypeName(file.type) + ", not a regular file: not read";
    case MediumFile::Status::kMissing:
      return "is not on the medium";
    default:
      return std::string("cannot be read: ") + std::strerror(file.error);
  }
}

}  // namespace installer::checking
