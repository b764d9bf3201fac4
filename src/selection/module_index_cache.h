#pragma once
// The module loop selects module after module from one table of contents;
// the index of the last file scanned serves every later selection from the
// same, unchanged file: same name, same device and inode, same size and
// times. Whoever drives the selections owns the cache and hands it in.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "selection/module_index.h"

namespace installer {

class ModuleIndexCache {
 public:
  // The index of the regular file `path`, open as `fd` with `status` its
  // fstat: the cached one when the file is unchanged, else built afresh
  // (and kept). nullptr when the file cannot be indexed (a read error, or
  // too scattered); nothing is kept then.
  const ModuleIndex* IndexFor(const std::string& path, int fd, const struct stat& status);

 private:
  struct FileIdentity {
    std::string path;
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;

    bool operator==(const FileIdentity& other) const;
  };
  static FileIdentity IdentityOf(const std::string& path, const struct stat& status);

  struct CachedIndex {
    FileIdentity identity;
    ModuleIndex index;
  };
  std::optional<CachedIndex> cache_;
};

}  // namespace installer
