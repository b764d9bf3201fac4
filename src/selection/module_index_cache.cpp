#include "selection/module_index_cache.h"

#include <utility>

namespace installer {

namespace {
// Far above a well-formed table of contents (one run per module); a file
// broken into more runs is read afresh for every module instead.
constexpr std::size_t kMaxRuns = 1 << 18;
}  // namespace

bool ModuleIndexCache::FileIdentity::operator==(const FileIdentity& other) const {
  return path == other.path && device == other.device && inode == other.inode &&
         size == other.size && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
         changed.tv_nsec == other.changed.tv_nsec;
}

ModuleIndexCache::FileIdentity ModuleIndexCache::IdentityOf(const std::string& path,
                                                            const struct stat& status) {
  return FileIdentity{path,           status.st_dev,  status.st_ino,
                      status.st_size, status.st_mtim, status.st_ctim};
}

const ModuleIndex* ModuleIndexCache::IndexFor(const std::string& path, int fd,
                                              const struct stat& status) {
  const FileIdentity identity = IdentityOf(path, status);
  if (cache_ && cache_->identity == identity) return &cache_->index;
  cache_.reset();
  std::optional<ModuleIndex> built = ModuleIndex::Build(fd, kMaxRuns);
  if (!built) return nullptr;
  cache_.emplace(CachedIndex{identity, std::move(*built)});
  return &cache_->index;
}

}  // namespace installer
