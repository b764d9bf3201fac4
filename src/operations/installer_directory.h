#pragma once
// The installer's own directory at the top of an install directory: one
// hidden directory that only the installer uses. It holds the lock that
// keeps loads, removals and recoveries of one install directory apart, the
// journal of a commit in progress with the originals that commit replaces,
// and a mark for each staging directory a load makes. It must be owned by
// the running user or root and writable by nobody else; otherwise it is
// never trusted.

#include <functional>
#include <string>
#include <string_view>

#include "medium/member_path.h"

namespace installer {

// The name of the installer's own directory (kInstallerDirectoryName) is in
// medium/member_path.h: no member of a medium may take it, and the
// operations never list, verify, remove or count it.

class InstallerDirectory {
 public:
  // `install_fd` is the install directory, held by the caller while this
  // lives; `install_path` names it in messages.
  InstallerDirectory(int install_fd, std::string install_path);
  // Gives the lock up. The directory itself goes when nothing but the lock
  // is in it, so an install directory keeps no trace of a run that ended.
  ~InstallerDirectory() { Release(); }
  InstallerDirectory(const InstallerDirectory&) = delete;
  InstallerDirectory& operator=(const InstallerDirectory&) = delete;

  // Opens the directory, making it when missing, and checks who may write
  // it. False when it cannot be made, opened or trusted (error() says why,
  // naming it).
  bool Open();
  // Takes the lock. When another run holds it: with `wait`, calls
  // `on_wait` once with a text naming the holder, then waits for it;
  // without, returns false with error() naming the holder.
  bool Lock(bool wait, const std::function<void(const std::string& holder)>& on_wait);

  // What the destructor does, for a run about to end without unwinding
  // (a signal); safe to call twice.
  void Release();

  int fd() const { return fd_; }
  int install_fd() const { return install_fd_; }
  const std::string& install_path() const { return install_path_; }
  // The directory's path, for messages.
  std::string path() const;
  const std::string& error() const { return error_; }

 private:
  bool TryLock(bool& held_elsewhere);
  std::string Holder() const;

  int install_fd_;
  std::string install_path_;
  int fd_ = -1;
  int lock_fd_ = -1;
  std::string error_;
};

// The name of the journal in the installer's own directory.
inline constexpr const char* kJournalName = "journal";

// Whether the install directory open as `install_fd` holds the journal of
// an interrupted load, which a later load, removal or recovery plays back.
// Nothing is made or changed.
bool InterruptedLoadAwaits(int install_fd);

}  // namespace installer
