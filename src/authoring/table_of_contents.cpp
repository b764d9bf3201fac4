#include "authoring/table_of_contents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "authoring/authoring_error.h"
#include "authoring/exclusions.h"
#include "authoring/package_order.h"
#include "authoring/staging_tree.h"
#include "medium/toc_format.h"
#include "system/beneath.h"

namespace installer::authoring {

namespace {

struct StagedFile {
  char kind = 'F';
  std::uint64_t size = 0;
  bool link = false;
  std::string target;  // of a link
};

// The staging directory, opened once: every path is resolved from it.
class Staging {
 public:
  explicit Staging(const std::string& path)
      : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) throw SystemError("cannot read " + path, errno);
  }
  ~Staging() { ::close(fd_); }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  const std::string& path() const { return path_; }
  // Whether the directories above `path` lead out of the staging tree
  // through a link (what is not there is left to lstat to report).
  bool LeadsOut(const std::string& path) const {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    // The files of a directory come together: its path is looked up once.
    const std::string_view directory = std::string_view(path).substr(0, slash);
    if (directory == inside_) return false;
    const int fd = OpenBeneath(fd_, directory, O_RDONLY | O_DIRECTORY);
    if (fd >= 0) ::close(fd);
    if (fd >= 0) inside_ = directory;
    return fd < 0 && errno == EXDEV;
  }

 private:
  std::string path_;
  int fd_;
  // The last directory found not to lead out.
  mutable std::string inside_;
};

// What `path` is; `walked` is its status as a walk of the staging tree found
// it (which went into real directories only), or null.
StagedFile Stage(const Staging& staging, const std::string& path, const std::string& manifest_file,
                 int line, const StagedPath* walked = nullptr) {
  if (!walked && staging.LeadsOut(path))
    throw LineError(manifest_file, line,
                    "'" + path + "' passes through a link that leads out of the staging tree " +
                        staging.path() + "; nothing outside it is read");
  struct stat info {};
  const std::string full = staging.path() + "/" + path;
  if (walked) {
    info.st_mode = walked->mode;
    info.st_size = static_cast<off_t>(walked->size);
  } else if (lstat(full.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      throw LineError(manifest_file, line,
                      "'" + path + "' is missing from the staging tree " + staging.path());
    throw LineError(manifest_file, line, full + ": " + std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) return {'D', 0, false, {}};
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
    throw LineError(manifest_file, line,
                    "'" + path + "' is no file, directory or link; a medium carries only those");
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > toc::kMaxSize)
    throw LineError(manifest_file, line,
                    "'" + path + "' has " + std::to_string(size) +
                        " bytes; the size field holds at most " + std::to_string(toc::kMaxSize));
  StagedFile staged{'F', size, S_ISLNK(info.st_mode), {}};
  if (staged.link) {
    std::vector<char> target(size + 1);
    const ssize_t got = readlink(full.c_str(), target.data(), target.size());
    if (got < 0) throw LineError(manifest_file, line, full + ": " + std::strerror(errno));
    staged.target.assign(target.data(), static_cast<std::size_t>(got));
  }
  return staged;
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
// "..." for the whole tree), everything below DIR in the staging tree but
// what `exclusions` leave out, which goes to `left_out`. A path below DIR
// that the table of contents cannot hold, or that is no file, directory
// or link, adds a fault of its own to `faults`; so does an expansion that
// yields nothing.
std::vector<StagedPath> Expand(const Staging& staging, const std::string& path,
                               const std::vector<const Exclusion*>& exclusions,
                               const std::string& manifest_file, int line,
                               std::vector<LeftOut>& left_out, std::vector<ManifestFault>& faults) {
  if (!TakesEverythingBelow(path)) return {StagedPath{path}};
  const std::string directory =
      path.substr(0, path.size() - kEverythingBelow.size() - (path == kEverythingBelow ? 0 : 1));
  if (!directory.empty() && Stage(staging, directory, manifest_file, line).kind != 'D')
    throw LineError(manifest_file, line,
                    "'" + path + "': '" + directory + "' is not a directory of the staging tree");
  Expansion expansion = LeaveOut(StagedBelow(staging.path(), directory), exclusions);
  std::vector<StagedPath> paths;
  for (StagedPath& staged : expansion.kept) {
    std::string fault = PathFault(staged.path);
    if (fault.empty() && staged.special) fault = SpecialFileFault(staging.path(), staged);
    if (!fault.empty()) {
      faults.push_back(
          {line, LineError(manifest_file, line,
                           "in '" + path + "': " + fault + "; an exclude line can leave it out")
                     .what()});
      continue;
    }
    paths.push_back(std::move(staged));
  }
  left_out.insert(left_out.end(), std::make_move_iterator(expansion.left_out.begin()),
                  std::make_move_iterator(expansion.left_out.end()));
  if (paths.empty() && expansion.kept.empty())
    throw LineError(manifest_file, line,
                    "'" + path + "': nothing lies below it in the staging tree" +
                        (expansion.left_out.empty() ? "" : " but what exclude lines leave out"));
  return paths;
}

// One entry line to be, of the package line `line`.
struct Entry {
  const PackageLine* line;
  std::string path;
  StagedFile staged;
};

}  // namespace

TableOfContents MakeTableOfContents(const Manifest& manifest, const std::string& manifest_file,
                                    const std::string& staging_dir) {
  const Staging staging(staging_dir);
  std::vector<ManifestFault> faults = manifest.faults;
  TableOfContents result;
  result.text = toc::FormatTitleLine(manifest.title);
  std::vector<std::unordered_set<std::string>> held;
  int number = 0;
  for (const Module& module : manifest.modules) {
    ++number;
    result.text += toc::FormatModuleHeader(number, module.default_all, module.title);
    const std::vector<PackageLine>& lines = module.packages;
    for (std::size_t first = 0, end = 0; first < lines.size(); first = end) {
      // A package: its first line and the lines that continue it.
      end = first + 1;
      while (end < lines.size() && lines[end].continues) ++end;
      std::vector<Entry> entries;
      for (std::size_t i = first; i < end; ++i) {
        std::vector<const Exclusion*> exclusions;
        for (const Exclusion& exclusion : lines[i].exclusions) exclusions.push_back(&exclusion);
        for (const Exclusion& exclusion : manifest.exclusions) exclusions.push_back(&exclusion);
        for (const std::string& written : lines[i].paths) {
          try {
            for (StagedPath& path : Expand(staging, written, exclusions, manifest_file,
                                           lines[i].line, result.left_out, faults)) {
              StagedFile staged = Stage(staging, path.path, manifest_file, lines[i].line,
                                        path.mode != 0 ? &path : nullptr);
              entries.push_back({&lines[i], std::move(path.path), std::move(staged)});
            }
          } catch (const AuthoringError& fault) {
            faults.push_back({lines[i].line, fault.what()});
          }
        }
      }
      std::vector<std::string> paths;
      std::vector<bool> directories;
      for (const Entry& entry : entries) {
        paths.push_back(entry.path);
        directories.push_back(entry.staged.kind == 'D');
      }
      char flag = lines[first].kind == PackageKind::kRequired ? 'R' : 'O';
      for (std::size_t at : PackageOrder(paths, directories)) {
        const Entry& entry = entries[at];
        result.text += toc::FormatEntryLine(number, entry.staged.kind, flag, entry.line->title,
                                            entry.line->volume, entry.staged.size, entry.path);
        flag = '*';
        const std::size_t volume = VolumeNamed(result.volumes, held, entry.line->volume);
        if (!held[volume].insert(entry.path).second) continue;
        result.volumes[volume].members.push_back(entry.path);
        if (entry.staged.link) result.links.push_back({entry.path, entry.staged.target});
      }
    }
  }
  if (!faults.empty()) throw FaultsError(std::move(faults));
  return result;
}

}  // namespace installer::authoring
