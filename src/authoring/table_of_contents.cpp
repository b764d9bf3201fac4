#include "authoring/table_of_contents.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "authoring/authoring_error.h"
#include "authoring/staging_tree.h"
#include "medium/toc_format.h"

namespace installer::authoring {

namespace {

struct StagedFile {
  char kind = 'F';
  std::uint64_t size = 0;
};

StagedFile Stage(const std::string& staging_dir, const std::string& path,
                 const std::string& manifest_file, int line) {
  struct stat info {};
  const std::string full = staging_dir + "/" + path;
  if (lstat(full.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      throw LineError(manifest_file, line,
                      "'" + path + "' is missing from the staging tree " + staging_dir);
    throw LineError(manifest_file, line, full + ": " + std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) return {'D', 0};
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
    throw LineError(manifest_file, line,
                    "'" + path + "' is no file, directory or link; a medium carries only those");
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > toc::kMaxSize)
    throw LineError(manifest_file, line,
                    "'" + path + "' has " + std::to_string(size) +
                        " bytes; the size field holds at most " + std::to_string(toc::kMaxSize));
  return {'F', size};
}

// The position of the volume `name` in `volumes`, added when new; `held`
// keeps the names each volume already holds.
std::size_t VolumeNamed(std::vector<ArchiveVolume>& volumes,
                        std::vector<std::unordered_set<std::string>>& held,
                        const std::string& name) {
  for (std::size_t i = 0; i < volumes.size(); ++i)
    if (volumes[i].name == name) return i;
  volumes.push_back({name, {}});
  held.emplace_back();
  return volumes.size() - 1;
}

// The paths a manifest path stands for: itself, or, for "DIR/..." (or
// "..." for the whole tree), everything below DIR in the staging tree.
std::vector<std::string> Expand(const std::string& staging_dir, const std::string& path,
                                const std::string& manifest_file, int line) {
  if (!TakesEverythingBelow(path)) return {path};
  const std::string directory =
      path.substr(0, path.size() - kEverythingBelow.size() - (path == kEverythingBelow ? 0 : 1));
  if (!directory.empty() && Stage(staging_dir, directory, manifest_file, line).kind != 'D')
    throw LineError(manifest_file, line,
                    "'" + path + "': '" + directory + "' is not a directory of the staging tree");
  std::vector<std::string> paths;
  for (StagedPath& staged : StagedBelow(staging_dir, directory)) {
    const std::string fault = PathFault(staged.path);
    if (!fault.empty()) throw LineError(manifest_file, line, "in '" + path + "': " + fault);
    paths.push_back(std::move(staged.path));
  }
  if (paths.empty())
    throw LineError(manifest_file, line,
                    "'" + path + "': nothing lies below it in the staging tree");
  return paths;
}

}  // namespace

TableOfContents MakeTableOfContents(const Manifest& manifest, const std::string& manifest_file,
                                    const std::string& staging_dir) {
  TableOfContents result;
  result.text = toc::FormatTitleLine(manifest.title);
  std::vector<std::unordered_set<std::string>> held;
  int number = 0;
  for (const Module& module : manifest.modules) {
    ++number;
    result.text += toc::FormatModuleHeader(number, module.default_all, module.title);
    for (const PackageLine& package : module.packages) {
      char flag = package.kind == PackageKind::kRequired ? 'R' : 'O';
      const std::size_t volume = VolumeNamed(result.volumes, held, package.volume);
      for (const std::string& written : package.paths) {
        for (const std::string& path : Expand(staging_dir, written, manifest_file, package.line)) {
          const StagedFile staged = Stage(staging_dir, path, manifest_file, package.line);
          result.text += toc::FormatEntryLine(number, staged.kind, flag, package.title,
                                              package.volume, staged.size, path);
          flag = '*';
          if (held[volume].insert(path).second) result.volumes[volume].members.push_back(path);
        }
      }
    }
  }
  return result;
}

}  // namespace installer::authoring
