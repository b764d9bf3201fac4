#include "selection/discovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "console/answer.h"
#include "console/console.h"
#include "console/question.h"
#include "system/file_access.h"

namespace installer {

namespace {

// Walk status: the walk went through, or a directory failed to open.
constexpr int kWalkDone = 0;
constexpr int kWalkFailed = -2;

struct DirectoryId {
  dev_t device;
  ino_t inode;
  bool operator==(const DirectoryId&) const = default;
};

struct DirectoryIdHash {
  std::size_t operator()(const DirectoryId& id) const {
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.inode) * 1000003u ^
                                           static_cast<unsigned long long>(id.device));
  }
};

// The state of one scan. `NameDir` grows without limit: every product
// directory found is listed. `visited` holds every directory walked so far,
// so that each is walked (and listed) once, however many links lead to it.
struct Walk {
  const std::array<std::string_view, 6>& toc_names;
  DiscoveryMemory& memory;
  std::vector<ProductDirectory> NameDir;
  std::unordered_set<DirectoryId, DirectoryIdHash> visited;
};

// The first of the table-of-contents names that opens for reading in
// `directory`, or -1. Opening never waits (a FIFO of that name would wait
// for a writer).
int ProbeToc(const std::array<std::string_view, 6>& toc_names, const std::string& directory) {
  for (std::size_t i = 0; i < toc_names.size(); ++i) {
    std::string path = directory;
    path += '/';
    path += toc_names[i];
    if (const int fd = OpenForReading(path); fd >= 0) {
      close(fd);
      return static_cast<int>(i);
    }
  }
  return -1;
}

// File systems that show the kernel's state rather than files (proc, sysfs
// and their kind): endless, self-referring trees that no medium lies on.
// Their directories are probed but not walked.
bool IsPseudoFileSystem(int fd) {
  static constexpr unsigned long kPseudo[] = {
      0x9fa0,      // proc
      0x62656572,  // sysfs
      0x64626720,  // debugfs
      0x74726163,  // tracefs
      0x73636673,  // securityfs
      0x27e0eb,    // cgroup
      0x63677270,  // cgroup2
      0xcafe4a11,  // bpf
      0x6165676c,  // pstore
      0x62656570,  // configfs
      0x65735543,  // fusectl
      0x42494e4d,  // binfmt_misc
      0x1cd1,      // devpts
      0x19800202,  // mqueue
      0x6e736673,  // nsfs
      0xde5e81e4,  // efivarfs
      0xf97cff8c,  // selinuxfs
  };
  struct statfs info;
  if (fstatfs(fd, &info) != 0) return false;
  for (const unsigned long type : kPseudo)
    if (static_cast<unsigned long>(info.f_type) == type) return true;
  return false;
}

// Closes a directory stream on every way out, an exception included.
struct DirCloser {
  DIR* dir;
  ~DirCloser() { closedir(dir); }
};

// Depth first: `directory` is probed and recorded before anything below it;
// its subdirectories (symbolic links followed) are walked in the order the
// directory yields them, each directory once in the whole walk. A directory
// that cannot be opened stops the whole walk with kWalkFailed.
void walk_cd(Walk& walk, const std::string& directory, int& status) {
  status = kWalkDone;
  const int found = ProbeToc(walk.toc_names, directory);
  if (found >= 0) {
    walk.memory.last_name_variant_index = found;
    walk.NameDir.push_back({directory, found});
  }
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    status = kWalkFailed;
    return;
  }
  DirCloser closer{dir};
  if (IsPseudoFileSystem(dirfd(dir))) return;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::string path = directory;
    path += '/';
    path += entry->d_name;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    // Walked already, by this path or another link.
    if (!walk.visited.insert({info.st_dev, info.st_ino}).second) continue;
    walk_cd(walk, path, status);
    if (status != kWalkDone) return;
  }
  status = kWalkDone;
}

// The product number an answer names, or 0 when it names none of 1..count.
std::size_t ProductNumber(const std::string& answer, std::size_t count) {
  if (!IsNumber(answer)) return 0;
  const std::size_t first_digit = answer.find_first_not_of('0');
  if (first_digit == std::string::npos) return 0;
  const std::string digits = answer.substr(first_digit);
  if (digits.size() > 18) return 0;  // far beyond any list
  const std::size_t number = std::stoull(digits);
  return number <= count ? number : 0;
}

void PrintProducts(Console& console, int mode, const std::vector<ProductDirectory>& products) {
  console << '\n';
  console.nprintf(ForMode(MessageId::kProductHelpLoad, mode));
  console << '\n';
  for (std::size_t i = 0; i < products.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, " %3zu - ", i + 1);
    console << std::string_view(number) << products[i].path << '\n';
  }
}

}  // namespace

ProductWalk FindProductDirectories(const std::array<std::string_view, 6>& toc_names,
                                   const std::string& mount_directory, DiscoveryMemory& memory) {
  Walk walk{toc_names, memory, {}, {}};
  struct stat root;
  if (stat(mount_directory.c_str(), &root) == 0) walk.visited.insert({root.st_dev, root.st_ino});
  int status = kWalkDone;
  walk_cd(walk, mount_directory, status);
  return ProductWalk{status != kWalkDone, std::move(walk.NameDir)};
}

DiscoveryResult ScanCD(Console& console, int mode, const std::array<std::string_view, 6>& toc_names,
                       const std::string& mount_directory, DiscoveryMemory& memory) {
  const ProductWalk walk = FindProductDirectories(toc_names, mount_directory, memory);

  DiscoveryResult result;
  result.name_variant_index = memory.last_name_variant_index;
  if (walk.failed) {
    console << '\n';
    console.nprintf(MessageId::kScanError);
    result.outcome = DiscoveryOutcome::kScanFailed;
    return result;
  }
  if (walk.products.empty()) {
    result.outcome = DiscoveryOutcome::kNothingFound;
    return result;
  }

  PrintProducts(console, mode, walk.products);
  for (;;) {
    const Answered answered =
        Ask(console, Question{ForMode(MessageId::kProductPromptLoad, mode), " [1] ", true});
    std::size_t chosen = 0;
    switch (answered.reply) {
      case Reply::kStepBack:
        result.outcome = DiscoveryOutcome::kSteppedBack;
        return result;
      case Reply::kHelp:
        console << '\n';
        console.nprintf(MessageId::kProductNumberHelp);
        continue;
      case Reply::kEmpty:
        chosen = 1;
        break;
      default:
        chosen = ProductNumber(answered.text, walk.products.size());
        break;
    }
    if (chosen == 0) {
      console.nprintf(MessageId::kNotAValidSelection);
      continue;
    }
    const ProductDirectory& product = walk.products[chosen - 1];
    result.outcome = DiscoveryOutcome::kChosen;
    result.name_variant_index = product.name_variant_index;
    result.directory = product.path;
    return result;
  }
}

}  // namespace installer
