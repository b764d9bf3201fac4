/*
 * Opens the installer's own directory, checks its owner and mode, and keeps other runs out with an
 * flock on a file inside it. Lock opens the directory when needed, takes or waits for the lock,
 * and starts over when the file or directory it locked is no longer the one found by name. Release
 * removes both names while the lock is still held, which is why a waiting run has to make that
 * comparison.
 */
#include "operations/installer_directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace installer {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr const char* kLockName = "lock";

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

InstallerDirectory::InstallerDirectory(int install_fd, std::string install_path)
    : install_fd_(install_fd), install_path_(std::move(install_path)) {}

void InstallerDirectory::Release() {
  if (lock_fd_ >= 0) {
    // Unlinked while still held: a run waiting on this file finds it gone
    // once it has the lock, and takes the lock of the new file instead.
    ::unlinkat(fd_, kLockName, 0);
    ::unlinkat(install_fd_, std::string(kInstallerDirectoryName).c_str(), AT_REMOVEDIR);
    ::close(lock_fd_);
    // With both descriptors reset to -1, a second call, such as the destructor's after an explicit
    // Release, does nothing.
    lock_fd_ = -1;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string InstallerDirectory::path() const {
  return install_path_ + (install_path_.ends_with('/') ? "" : "/") +
         std::string(kInstallerDirectoryName);
}

bool InstallerDirectory::Open() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  const std::string name(kInstallerDirectoryName);
  // An existing entry of that name is no failure here; the open and the checks below decide
  // whether it can be used.
  if (::mkdirat(install_fd_, name.c_str(), 0700) != 0 && errno != EEXIST) {
    error_ = path() + ": " + std::strerror(errno);
    return false;
  }
  fd_ = ::openat(install_fd_, name.c_str(), kDirectoryFlags);
  if (fd_ < 0) {
    error_ = path() + ": " + (errno == ELOOP || errno == ENOTDIR
                                  ? std::string("not a directory; the installer's own "
                                                "directory is never taken from a link or file")
                                  : std::string(std::strerror(errno)));
    return false;
  }
  // The status comes from the open descriptor, not the name, so the checks apply to the very
  // directory that is used afterwards.
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    error_ = path() + ": " + std::strerror(errno);
    return false;
  }
  if (status.st_uid != ::geteuid() && status.st_uid != 0) {
    error_ = path() + ": owned by user " + std::to_string(status.st_uid) +
             ", neither this user nor root: not trusted";
    return false;
  }
  // Either write bit is enough to refuse: mode 0755 passes, 0775 does not.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    error_ = path() + ": writable by others than its owner: not trusted";
    return false;
  }
  return true;
}

// Reads the number through lock_fd_, so the lock file must still be open. A file that is still
// empty gives a message without a process number.
std::string InstallerDirectory::Holder() const {
  char text[32] = {};
  const ssize_t got = ::pread(lock_fd_, text, sizeof text - 1, 0);
  std::string pid = got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return "another load, removal or recovery" + (pid.empty() ? "" : " (process " + pid + ")") +
         " holds " + path() + "/" + kLockName;
}

// When another run has the lock, lock_fd_ stays open: Lock waits on that descriptor and Holder
// reads from it.
bool InstallerDirectory::TryLock(bool& held_elsewhere) {
  held_elsewhere = false;
  lock_fd_ = ::openat(fd_, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) {
    error_ = path() + "/" + kLockName + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK) {
    held_elsewhere = true;
  } else {
    error_ = path() + "/" + kLockName + ": " + std::strerror(errno);
  }
  return false;
}

bool InstallerDirectory::Lock(bool wait,
                              const std::function<void(const std::string& holder)>& on_wait) {
  bool said = false;
  for (;;) {
    if (fd_ < 0 && !Open()) return false;
    bool held_elsewhere = false;
    if (!TryLock(held_elsewhere)) {
      if (!held_elsewhere) return false;
      if (!wait) {
        // The text must be made before the close, as Holder reads through the descriptor.
        // Resetting lock_fd_ then keeps Release from unlinking a lock file that belongs to another
        // run.
        error_ = Holder();
        ::close(lock_fd_);
        lock_fd_ = -1;
        return false;
      }
      if (!said && on_wait) on_wait(Holder());
      said = true;
      int result;
      // A signal handler can interrupt the wait; it is then resumed.
      do result = ::flock(lock_fd_, LOCK_EX);
      while (result != 0 && errno == EINTR);
      if (result != 0) {
        error_ = path() + "/" + kLockName + ": " + std::strerror(errno);
        return false;
      }
    }
    // The holder may have removed the file, or the whole directory, as it
    // ended: the lock counts only on the file that is there now.
    struct stat held {}, there {}, directory {}, directory_there {};
    // Say this run waits on inode 10 while its holder unlinks it and ends, and a third run locks a
    // new file, inode 11. This run then gets the lock on 10, which excludes nobody. The directory
    // is compared as well, since it can be replaced in the same way.
    const bool current =
        ::fstat(lock_fd_, &held) == 0 && ::fstatat(fd_, kLockName, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(held, there) && ::fstat(fd_, &directory) == 0 &&
        ::fstatat(install_fd_, std::string(kInstallerDirectoryName).c_str(), &directory_there,
                  AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(directory, directory_there);
    if (current) break;
    ::close(lock_fd_);
    lock_fd_ = -1;
    ::close(fd_);
    fd_ = -1;
  }
  // The file is emptied first because a shorter number would leave old bytes behind: "123\n"
  // written over "45678\n" would read "123\n8\n".
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(lock_fd_, 0) != 0 ||
      ::pwrite(lock_fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    // The holder's number is for messages only; the lock holds without it.
  }
  return true;
}

// An entry of any type under the journal's name counts, even a dangling link, as the link itself
// is examined.
bool InterruptedLoadAwaits(int install_fd) {
  const std::string journal = std::string(kInstallerDirectoryName) + "/" + kJournalName;
  struct stat status {};
  return ::fstatat(install_fd, journal.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace installer
