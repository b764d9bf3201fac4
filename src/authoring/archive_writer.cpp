#include "authoring/archive_writer.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "authoring/authoring_error.h"
#include "authoring/file_pipelines.h"
#include "authoring/program_search.h"

namespace installer::authoring {

namespace {

// The processors this process may run on.
int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

// gzip's format from standard input to standard output, with pigz's
// threads where it is installed.
std::vector<std::string> Compressor(int threads) {
  const char* path_variable = std::getenv("PATH");
  const std::string pigz = FindProgram("pigz", path_variable != nullptr ? path_variable : "");
  if (pigz.empty()) return {"/bin/gzip", "--no-name", "--quiet"};
  return {pigz, "--no-name", "--quiet", "--processes", std::to_string(threads)};
}

std::vector<std::string> TarCommand(const std::string& staging_dir, const std::string& list_path) {
  return {"/bin/tar",
          "--create",
          "--file=-",
          "--no-recursion",
          "--directory=" + staging_dir,
          "--owner=0",
          "--group=0",
          "--numeric-owner",
          "--hard-dereference",
          "--format=pax",
          "--pax-option=delete=atime,delete=ctime",
          "--null",
          "--verbatim-files-from",
          "--no-unquote",
          "--files-from=" + list_path};
}

// One name per NUL-terminated record: a name may hold any character but
// NUL.
void WriteList(const ArchiveOrder& order) {
  std::ofstream list(order.list_path, std::ios::binary | std::ios::trunc);
  for (const std::string& member : order.members) list << member << '\0';
  list.close();
  if (!list) throw SystemError("cannot write " + order.list_path, errno);
}

// Deletes the member lists when it goes.
class Lists {
 public:
  explicit Lists(const std::vector<ArchiveOrder>& orders) : orders_(orders) {}
  ~Lists() {
    for (const ArchiveOrder& order : orders_) unlink(order.list_path.c_str());
  }
  Lists(const Lists&) = delete;
  Lists& operator=(const Lists&) = delete;

 private:
  const std::vector<ArchiveOrder>& orders_;
};

}  // namespace

std::vector<std::string> WriteArchives(CommandRunner& runner, const std::string& staging_dir,
                                       const std::vector<ArchiveOrder>& orders, bool compressed) {
  const int processors = UsableProcessors();
  const std::vector<std::string> compressor = Compressor(processors);
  const Lists lists(orders);
  std::vector<FilePipeline> pipelines;
  for (const ArchiveOrder& order : orders) {
    WriteList(order);
    FilePipeline& pipeline = pipelines.emplace_back();
    pipeline.programs.push_back(TarCommand(staging_dir, order.list_path));
    // Named as on the medium: the directory it is written in is a hidden
    // one, gone after a failure.
    const std::string name = std::filesystem::path(order.path).filename().string();
    pipeline.doing.push_back("writing " + name);
    if (compressed) {
      pipeline.programs.push_back(compressor);
      pipeline.doing.push_back("compressing " + name);
    }
    pipeline.file = order.path;
  }
  // A compressor's work outweighs the rest: every processor compresses. A
  // plain archive is written as fast as tar reads the tree, so one
  // processor is left to the checksums, taken as the files grow.
  return RunFilePipelines(runner, pipelines, compressed ? processors : std::max(processors - 1, 1));
}

}  // namespace installer::authoring
