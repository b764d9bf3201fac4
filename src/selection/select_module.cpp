// SelectModule: the lines of one module of the table of contents into the
// module file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "console/file_failure.h"
#include "system/file_access.h"
#include "selection/module_index.h"
#include "selection/package_selection.h"
#include "selection/selection_files.h"
#include "console/console.h"

namespace installer {

namespace {

// Far above a well-formed table of contents (one run per module); a file
// broken into more runs is read afresh for every module instead.
constexpr std::size_t kMaxRuns = 1 << 18;

struct FileIdentity {
  std::string path;
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
  timespec changed;

  bool operator==(const FileIdentity& other) const {
    return path == other.path && device == other.device && inode == other.inode &&
           size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};

FileIdentity IdentityOf(const std::string& path, const struct stat& status) {
  return FileIdentity{path, status.st_dev, status.st_ino, status.st_size, status.st_mtim,
                      status.st_ctim};
}

// The module loop selects module after module from one table of contents;
// the index of the last file scanned serves every later call on the same,
// unchanged file: same name, same inode, same size and times.
struct CachedIndex {
  FileIdentity identity;
  ModuleIndex index;
};
std::optional<CachedIndex> cache;

const ModuleIndex* IndexFor(const std::string& path, int fd, const struct stat& status) {
  const FileIdentity identity = IdentityOf(path, status);
  if (cache && cache->identity == identity) return &cache->index;
  cache.reset();
  std::optional<ModuleIndex> built = ModuleIndex::Build(fd, kMaxRuns);
  if (!built) return nullptr;
  cache.emplace(CachedIndex{identity, std::move(*built)});
  return &cache->index;
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

int SelectModule(Console& console, const std::string& toc_path,
                 const std::string& module_file, int n) {
  Descriptor toc{OpenForReading(toc_path)};
  if (toc.fd < 0) {
    ExitOnFileError(console, toc_path);
  }
  OutputFile out(console, module_file, OutputFile::Mode::kReplace);
  const std::string key = ModuleKey(n);

  struct stat status {};
  const ModuleIndex* index = nullptr;
  if (::fstat(toc.fd, &status) == 0 && S_ISREG(status.st_mode))
    index = IndexFor(toc_path, toc.fd, status);
  std::int64_t lines;
  if (index != nullptr) {
    lines = 0;
    for (const ModuleIndex::Run& run : index->RunsOf(key)) {
      if (!out.CopyFrom(toc.fd, run.begin, run.end - run.begin)) {
        lines = -1;
        break;
      }
      lines += run.lines;
    }
  } else {
    // Not a regular file, or too scattered to index: one plain pass, from
    // the start again when the index build has read the file.
    if (S_ISREG(status.st_mode)) ::lseek(toc.fd, 0, SEEK_SET);
    lines = CopyModuleLines(toc.fd, key, out);
  }
  if (lines < 0) {
    ExitOnFileError(console, toc_path);
  }
  out.Close();
  return static_cast<int>(lines);
}

}  // namespace installer
