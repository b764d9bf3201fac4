#pragma once
// One pass over a tar archive, plain or gzip-compressed, read with
// libarchive: every member in order, its data on demand, and the checksum
// of the file's bytes computed from the same read.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace installer::checking {

struct Member {
  std::string name;  // as stored, trailing '/' removed
  mode_t type = 0;   // S_IFREG, S_IFDIR, S_IFLNK, ...; 0 for a hard link
  std::int64_t size = 0;
  mode_t permissions = 0;  // 07777 bits
  std::int64_t uid = 0;
  std::int64_t gid = 0;
  std::string uname;  // the owner's name, when the header carries one
  std::string gname;  // the group's name, likewise
  std::int64_t mtime = 0;  // seconds since the epoch
  std::string symlink;   // target of a symbolic link
  std::string hardlink;  // member a hard link stands for, trailing '/' removed
};

// The data of a member: read from the archive while the member is being
// visited, or a copy of it.
class MemberData {
 public:
  virtual ~MemberData() = default;
  // Up to `size` further bytes (holes of a sparse member as zeros); 0 at
  // the end, -1 on a read error.
  virtual long Read(void* buffer, std::size_t size) = 0;
};

struct ArchiveScan {
  std::string error;        // empty when the whole archive was read
  bool compressed = false;  // read through gzip or compress
  std::string checksum;     // SHA-256 of the file's bytes, when asked for
};

// Reads the archive open on `fd` (a regular file, left open) once, calling
// `visit` for each member. With `checksum`, the file is read to its end
// and its checksum computed.
ArchiveScan ScanArchive(int fd, bool checksum,
                        const std::function<void(const Member&, MemberData&)>& visit);

}  // namespace installer::checking
