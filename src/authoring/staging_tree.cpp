/*
 * Lists a staging tree by a recursive walk and finds the entries that no given name covers.
 * StagedBelow records each entry's mode and size once, so that later steps can use them without
 * asking the file system again. UnnamedPaths relies on the order the walk produces, children
 * directly before their directory, to recognise empty directories.
 */
#include "authoring/staging_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "authoring/authoring_error.h"

namespace installer::authoring {

namespace {

// Null means a kind not refused here; callers test `special` for it.
const char* SpecialKind(mode_t mode) {
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device node";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return nullptr;
}

// The names in the open directory `stream`, sorted bytewise.
std::vector<std::string> SortedNames(DIR* stream, const std::string& directory) {
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure. Only errno, cleared before each call,
  // tells the two apart.
  errno = 0;
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  if (errno != 0) throw SystemError("cannot read " + directory, errno);
  std::sort(names.begin(), names.end());
  return names;
}

// Appends to `out` depth first. The stream of each directory stays open while the walk is below
// it, so nesting depth costs open descriptors.
void Walk(const std::string& staging_dir, const std::string& relative,
          std::vector<StagedPath>& out) {
  const std::string directory = relative.empty() ? staging_dir : staging_dir + "/" + relative;
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(directory.c_str()), closedir);
  if (!stream) throw SystemError("cannot read " + directory, errno);
  for (const std::string& name : SortedNames(stream.get(), directory)) {
    const std::string path = relative.empty() ? name : relative + "/" + name;
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW reports a link to a directory as a link, so the walk never descends
    // through it.
    if (fstatat(dirfd(stream.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      throw SystemError(staging_dir + "/" + path, errno);
    // Recursing before the push gives "a/b" ahead of "a".
    if (S_ISDIR(info.st_mode)) Walk(staging_dir, path, out);
    out.push_back({path, S_ISDIR(info.st_mode), SpecialKind(info.st_mode), info.st_mode,
                   static_cast<std::uint64_t>(info.st_size)});
  }
}

}  // namespace

std::vector<StagedPath> StagedBelow(const std::string& staging_dir,
                                    const std::string& relative_dir) {
  std::vector<StagedPath> out;
  Walk(staging_dir, relative_dir, out);
  return out;
}

std::string SpecialFileFault(const std::string& staging_dir, const StagedPath& staged) {
  // `staged.special` must not be null, since it is appended as text.
  return "'" + staged.path + "' in the staging tree " + staging_dir + " is " + staged.special +
         "; a medium carries files, directories and links only";
}

std::vector<std::string> UnnamedPaths(const std::vector<StagedPath>& tree,
                                      const std::vector<std::string>& named) {
  std::vector<std::string> unnamed;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const StagedPath& staged = tree[i];
    // The binary search needs `named` in bytewise order.
    if (std::binary_search(named.begin(), named.end(), staged.path)) continue;
    // A directory comes after what lies below it: it is empty unless the
    // path before it lies below it.
    const bool empty_directory =
        staged.directory && (i == 0 || !tree[i - 1].path.starts_with(staged.path + "/"));
    // For the tree "a/b", "a", "c" with "c" an empty directory and nothing named, this reports
    // "a/b" and "c" but not "a".
    if (!staged.directory || empty_directory) unnamed.push_back(staged.path);
  }
  return unnamed;
}

}  // namespace installer::authoring
