#include "authoring/table_of_contents.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "authoring/authoring_error.h"
#include "distribution/toc_format.h"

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
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > toc::kMaxSize)
    throw LineError(manifest_file, line,
                    "'" + path + "' has " + std::to_string(size) +
                        " bytes; the size field holds at most " + std::to_string(toc::kMaxSize));
  return {'F', size};
}

ArchiveVolume& VolumeNamed(std::vector<ArchiveVolume>& volumes, const std::string& name) {
  for (ArchiveVolume& volume : volumes)
    if (volume.name == name) return volume;
  volumes.push_back({name, {}});
  return volumes.back();
}

}  // namespace

TableOfContents MakeTableOfContents(const Manifest& manifest, const std::string& manifest_file,
                                    const std::string& staging_dir) {
  TableOfContents result;
  result.text = toc::FormatTitleLine(manifest.title);
  int number = 0;
  for (const Module& module : manifest.modules) {
    ++number;
    result.text += toc::FormatModuleHeader(number, module.default_all, module.title);
    for (const PackageLine& package : module.packages) {
      char flag = package.kind == PackageKind::kRequired ? 'R' : 'O';
      ArchiveVolume& volume = VolumeNamed(result.volumes, package.volume);
      for (const std::string& path : package.paths) {
        const StagedFile staged = Stage(staging_dir, path, manifest_file, package.line);
        result.text += toc::FormatEntryLine(number, staged.kind, flag, package.title,
                                            package.volume, staged.size, path);
        flag = '*';
        if (std::find(volume.members.begin(), volume.members.end(), path) ==
            volume.members.end())
          volume.members.push_back(path);
      }
    }
  }
  return result;
}

}  // namespace installer::authoring
