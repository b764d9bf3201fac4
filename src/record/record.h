#pragma once
// The record of what an install directory holds: each package loaded into
// it (module and package titles, the product's title and the identity of
// the medium it came from) and each of that package's paths as the load
// left it. A package is the same package when its module and package
// titles are; the product's title may change between releases.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

enum class PathKind { kFile, kDirectory, kLink, kFifo, kOther };

// "file", "directory", "link", "fifo"; "other" for what no load installs
// (a device, a socket), which a record never holds.
std::string_view KindWord(PathKind kind);
// The kind a record's word names; nullopt for any other word ("other"
// included).
std::optional<PathKind> KindFromWord(std::string_view word);

struct PathEntry {
  std::string path;  // below the install directory, as NormalPath gives it
  PathKind kind = PathKind::kFile;
  std::uint64_t size = 0;  // a file's size, a link's target's length; 0 otherwise
  std::string sha256;      // a file's contents, 64 lower-case hex digits; empty otherwise
  unsigned mode = 0;       // permission bits, at most 07777
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::int64_t mtime_seconds = 0;  // the modification time, since the epoch
  std::uint32_t mtime_nanoseconds = 0;
  std::string link_target;  // a link's; empty otherwise

  bool operator==(const PathEntry&) const = default;
};

struct PackageKey {
  std::string module;   // the module's title
  std::string package;  // the package's title

  auto operator<=>(const PackageKey&) const = default;
};

struct RecordedPackage {
  PackageKey key;
  std::string product;  // the product's title
  std::string medium;   // the medium's identity: a SHA-256, 64 lower-case hex digits
  std::vector<PathEntry> paths;

  bool operator==(const RecordedPackage&) const = default;
};

struct Record {
  std::vector<RecordedPackage> packages;  // in the order they were first loaded

  bool operator==(const Record&) const = default;
};

// `path` as a record names it: relative to the install directory, without
// empty or "." components and without leading or trailing '/' ("/a//./b/"
// gives "a/b"); ".." is kept. The install directory itself is ".".
std::string NormalPath(std::string_view path);

// The package of `key` in `record`; nullptr when it holds none.
const RecordedPackage* FindPackage(const Record& record, const PackageKey& key);

// The packages of `record` that record `path` (as NormalPath gives it), in
// record order.
std::vector<const RecordedPackage*> Owners(const Record& record, const std::string& path);

// The record after a load of `loaded`: each package of `loaded` takes the
// place of the recorded package of the same key, or is added at the end;
// the other packages stay as they were.
Record RecordAfterLoad(const Record& old, std::vector<RecordedPackage> loaded);

// The record after the packages of `removed` are removed.
Record RecordAfterRemoval(const Record& old, const std::vector<PackageKey>& removed);

}  // namespace installer
