#pragma once
// The files of a medium as checkmedium opens them: below the medium
// directory only (a name or link that leads out of it is never opened),
// without blocking, and only when they are regular files; and the names a
// checksum list may give them, matched across the presentations a CD-ROM
// shows.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace installer::checking {

// A file of the medium, opened or not.
struct MediumFile {
  enum class Status {
    kOpened,      // `fd` is open on a regular file
    kMissing,     // no file of that name
    kOutside,     // the name, or a link on its way, leads out of the medium
    kNotRegular,  // a directory, device, FIFO or socket: `type`; not read
    kError,       // cannot be opened: `error`
  };
  Status status = Status::kMissing;
  int fd = -1;  // the caller closes it
  mode_t type = 0;
  int error = 0;
  std::string name;  // the name it was found under
};

class MediumFiles {
 public:
  // Opens `directory` (which must be a directory) once, for every file.
  explicit MediumFiles(const std::string& directory);
  ~MediumFiles();
  MediumFiles(const MediumFiles&) = delete;
  MediumFiles& operator=(const MediumFiles&) = delete;

  // Opens `name` below the medium directory, read-only and without
  // blocking, and keeps it open only when it is a regular file.
  MediumFile Open(const std::string& name) const;
  // As Open; when no file has the name, a file of the medium directory
  // presented alike (PresentationKey) is opened instead.
  MediumFile OpenAsPresented(const std::string& name) const;

 private:
  std::string directory_;
  int fd_;
};

// Whether a name leads out of the medium by its text: absolute, or with a
// ".." component.
bool LeavesMedium(std::string_view name);

// `name` as it names a file of the medium: "./" prefixes, "." and empty
// components dropped ("./02.tar" and "02.tar" are one file to sha256sum).
std::string MediumName(std::string_view name);

// What names are compared by across presentations: upper case, a version
// ending ";1" or "-1" dropped, and the full stop ISO 9660 gives a name
// without one ("INSTALL.;1" for "install") dropped too.
std::string PresentationKey(std::string_view name);

// "is a FIFO, not a regular file: not read", and the like, for `file`.
std::string NotReadBecause(const MediumFile& file);

}  // namespace installer::checking
