/*
 * Decides whether a directory entry is, or contains, a mount point. HasMountAtOrBelow first
 * compares the mount of the entry with that of its parent, which needs no path. When that finds no
 * difference, it turns the descriptor into an absolute path and scans the mount table for that
 * path or one beneath it.
 */
#include "system/mount_points.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace installer {

namespace {

// The mount a path lies on: its mount id where the kernel tells it, else
// its device.
struct MountKey {
  bool by_id;
  unsigned long long value;
  bool operator==(const MountKey&) const = default;
};

bool MountOf(int directory, const char* name, int flags, MountKey& key) {
  struct statx info;
  if (statx(directory, name, flags | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) != 0) return false;
  if (info.stx_mask & STATX_MNT_ID) {
    key = {true, info.stx_mnt_id};
  } else {
    // Major and minor share one number, the major in the upper 32 bits: 8:1 becomes 8 * 2^32 + 1.
    key = {false, (static_cast<unsigned long long>(info.stx_dev_major) << 32) | info.stx_dev_minor};
  }
  return true;
}

bool IsMountPoint(int parent, const std::string& name) {
  MountKey above{}, below{};
  if (!MountOf(parent, "", AT_EMPTY_PATH, above) || !MountOf(parent, name.c_str(), 0, below))
    return false;
  // An id and a device number cannot be compared, so a mixed pair counts as no mount point here.
  if (above.by_id != below.by_id) return false;
  return !(above == below);
}

// The absolute path of `name` in `parent`, or empty when it cannot be told.
std::string PathOf(int parent, const std::string& name) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", parent);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return "";
  std::string path(target, static_cast<std::size_t>(length));
  if (path.front() != '/') return "";
  if (name != ".") {
    // A parent at the root already ends in a slash: "/" and "usr" give "/usr", not "//usr".
    if (path.back() != '/') path += '/';
    path += name;
  }
  return path;
}

}  // namespace

std::string DecodeMountField(const std::string& field) {
  std::string decoded;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The first digit stops at 3 because \377 is 255, the largest byte; "\040" gives 0 * 64 + 4 *
    // 8 + 0 = 32, a blank. Anything else is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                   (field[i + 3] - '0'));
      i += 3;
    } else {
      decoded += field[i];
    }
  }
  return decoded;
}

bool HasMountAtOrBelow(int parent, const std::string& name) {
  if (IsMountPoint(parent, name)) return true;
  const std::string path = PathOf(parent, name);
  if (path.empty()) return false;
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    // Fields: mount id, parent id, major:minor, root, mount point, ...
    std::istringstream fields(line);
    std::string id, parent_id, device, root, mount_point;
    if (!(fields >> id >> parent_id >> device >> root >> mount_point)) continue;
    const std::string point = DecodeMountField(mount_point);
    if (point == path) return true;
    // The slash check keeps siblings out: for "/a/b", "/a/b/c" counts but "/a/bc" does not.
    if (point.size() > path.size() && point.compare(0, path.size(), path) == 0 &&
        (path.back() == '/' || point[path.size()] == '/'))
      return true;
  }
  return false;
}

}  // namespace installer
