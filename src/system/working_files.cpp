/*
 * Creates, names, opens and deletes the files of one private directory. Create checks the new
 * directory and hands its descriptor and its parent's to the object, which owns them until
 * destruction. The constructor makes the object the active one and fills the leaf table; Add
 * extends it, and RemoveAll walks it. The destructor only closes the descriptors, so RemoveAll has
 * to run before it for anything to be deleted.
 */
#include "system/working_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace installer {

namespace {
constexpr int kNameTries = 100;
constexpr std::string_view kFiveLeaves[] = {"tmp", "tmp2", "tmp3", "mod", "pak"};

const WorkingFiles* g_active = nullptr;

std::string RandomName() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  // Both bounds are inclusive: sizeof counts the closing NUL, so the last of the 62 characters has
  // index 63 - 2 = 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = "plx";
  for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
  return name;
}

std::string Failure(const std::string& what, const std::string& where) {
  return what + " " + where + ": " + std::strerror(errno);
}
}  // namespace

// directory_ is declared before leaf_, so it is built before `leaf` is moved from; the five full
// names then build on directory_. An empty `parent` stands for the root and gives "/" plus the
// leaf.
WorkingFiles::WorkingFiles(int parent_fd, int directory_fd, std::string parent, std::string leaf)
    : parent_fd_(parent_fd),
      directory_fd_(directory_fd),
      directory_(parent + "/" + leaf),
      leaf_(std::move(leaf)),
      tmp_(directory_ + "/tmp"),
      mod_(directory_ + "/mod"),
      tmp2_(directory_ + "/tmp2"),
      tmp3_(directory_ + "/tmp3"),
      pak_(directory_ + "/pak") {
  // Deleted in the order TMP, TMP2, TMP3, MOD, PAK.
  for (std::string_view name : kFiveLeaves) {
    // The table starts zeroed, so each copied name is already ended by a NUL.
    std::memcpy(leaves_[leaf_count_].data(), name.data(), name.size());
    leaf_count_ = leaf_count_ + 1;
  }
  // Device and inode identify the directory itself, so RemoveAll can tell whether its name still
  // leads to it.
  struct stat status {};
  if (::fstat(directory_fd_, &status) == 0) {
    device_ = status.st_dev;
    inode_ = status.st_ino;
  }
  g_active = this;
}

WorkingFiles::~WorkingFiles() {
  // A newer object may have taken over as the active one; it stays so.
  if (g_active == this) g_active = nullptr;
  ::close(directory_fd_);
  ::close(parent_fd_);
}

const WorkingFiles* WorkingFiles::Active() { return g_active; }

std::unique_ptr<WorkingFiles> WorkingFiles::Create(std::string temporary_directory,
                                                   std::string* error) {
  if (temporary_directory.empty()) temporary_directory = "/tmp";
  while (temporary_directory.size() > 1 && temporary_directory.back() == '/')
    temporary_directory.pop_back();
  const int parent = ::open(temporary_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) {
    if (error) *error = Failure("cannot create working directory in", temporary_directory);
    return nullptr;
  }
  std::string leaf;
  int made = -1;
  for (int attempt = 0; attempt < kNameTries && made != 0; ++attempt) {
    leaf = RandomName();
    made = ::mkdirat(parent, leaf.c_str(), 0700);
    // Only a name already taken is worth another draw; after 100 of them the last EEXIST is
    // reported.
    if (made != 0 && errno != EEXIST) break;
  }
  if (made != 0) {
    if (error) *error = Failure("cannot create working directory in", temporary_directory);
    ::close(parent);
    return nullptr;
  }
  const std::string shown =
      (temporary_directory == "/" ? std::string() : temporary_directory) + "/" + leaf;
  const int directory =
      ::openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat status {};
  if (directory < 0 || ::fstat(directory, &status) != 0) {
    if (error) *error = Failure("cannot open working directory", shown);
    if (directory >= 0) ::close(directory);
    ::close(parent);
    return nullptr;
  }
  // Made by this process a moment ago, unless someone put another in its
  // place: then it is not ours to use or to delete.
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
    if (error) *error = "working directory " + shown + " was replaced by another";
    ::close(directory);
    ::close(parent);
    return nullptr;
  }
  return std::unique_ptr<WorkingFiles>(new WorkingFiles(
      parent, directory, temporary_directory == "/" ? std::string() : temporary_directory, leaf));
}

std::string WorkingFiles::Add(std::string_view leaf) {
  // A leaf of 16 characters is refused because its slot also holds the closing NUL.
  if (leaf.empty() || leaf.size() >= kLeafBytes || leaf.find('/') != std::string_view::npos ||
      leaf == "." || leaf == ".." || static_cast<std::size_t>(leaf_count_) == kMaxFiles)
    return std::string();
  for (int i = 0; i < leaf_count_; ++i)
    if (leaf == leaves_[i].data()) return std::string();
  std::memcpy(leaves_[leaf_count_].data(), leaf.data(), leaf.size());
  leaves_[leaf_count_][leaf.size()] = '\0';
  // Counted only once the name is complete, for a signal handler's sake.
  leaf_count_ = leaf_count_ + 1;
  added_.push_back(directory_ + "/" + std::string(leaf));
  return added_.back();
}

int WorkingFiles::Open(std::string_view leaf, int flags) const {
  const std::string name(leaf);
  const int fixed = flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  if ((flags & O_CREAT) == 0) return ::openat(directory_fd_, name.c_str(), fixed);
  // An existing working file is opened as it is; a new one is made
  // exclusively, so nothing that appeared under its name is ever used.
  const int fd = ::openat(directory_fd_, name.c_str(), fixed & ~(O_CREAT | O_EXCL));
  if (fd >= 0 || errno != ENOENT) return fd;
  // If a file appears between the two opens, O_EXCL makes this one fail with EEXIST.
  return ::openat(directory_fd_, name.c_str(), fixed | O_EXCL, 0600);
}

void WorkingFiles::RemoveAll() const {
  for (int i = 0; i < leaf_count_; ++i) ::unlinkat(directory_fd_, leaves_[i].data(), 0);
  struct stat status;
  // Another directory now standing under the name is left alone, as is one whose files are not all
  // gone, since AT_REMOVEDIR needs it empty.
  if (::fstatat(parent_fd_, leaf_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      status.st_dev == device_ && status.st_ino == inode_)
    ::unlinkat(parent_fd_, leaf_.c_str(), AT_REMOVEDIR);
}

// The result is a view into `path`. With directory "/tmp/plxAbC123", "/tmp/plxAbC123/mod" gives
// "mod", while "/tmp/plxAbC1234/mod" and "/tmp/plxAbC123/a/b" give an empty view.
std::string_view WorkingFiles::LeafOf(std::string_view path) const {
  if (path.size() <= directory_.size() + 1 || !path.starts_with(directory_) ||
      path[directory_.size()] != '/')
    return {};
  const std::string_view leaf = path.substr(directory_.size() + 1);
  if (leaf.find('/') != std::string_view::npos) return {};
  return leaf;
}

}  // namespace installer
