// SelectModule: the lines of one module of the table of contents into the
// module file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "console/file_failure.h"
#include "selection/module_index.h"
#include "selection/module_index_cache.h"
#include "selection/package_selection.h"
#include "selection/selection_files.h"
#include "system/file_access.h"

namespace installer {

namespace {

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

int SelectModule(Console& console, ModuleIndexCache& indexes, const std::string& toc_path,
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
    index = indexes.IndexFor(toc_path, toc.fd, status);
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
