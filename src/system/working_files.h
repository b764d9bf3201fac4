#pragma once
// The working files of one run. They live in one private directory
// (owner-only, made with exclusive creation) under the temporary directory.
// The directory is held open for the whole run, and every working file is
// opened, examined and deleted through that descriptor without following a
// link: renaming or replacing the directory, or its files, cannot make the
// installer read or write anywhere else.

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <csignal>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace installer {

class WorkingFiles {
 public:
  // Makes the private directory "plx" and six random characters in
  // `temporary_directory` (an absolute path; "/tmp" when empty), opens it
  // and makes it the run's private directory (see OpenFile). On failure
  // returns null and puts the reason, for the error stream, in `error`.
  static std::unique_ptr<WorkingFiles> Create(std::string temporary_directory, std::string* error);
  ~WorkingFiles();
  WorkingFiles(const WorkingFiles&) = delete;
  WorkingFiles& operator=(const WorkingFiles&) = delete;

  // Full names, for reports and for commands that are handed a file.
  const std::string& TMP() const { return tmp_; }    // scratch copy
  const std::string& MOD() const { return mod_; }    // module file
  const std::string& TMP2() const { return tmp2_; }  // package list
  const std::string& TMP3() const { return tmp3_; }  // scratch copy
  const std::string& PAK() const { return pak_; }    // selection file
  const std::string& directory() const { return directory_; }

  // Names a further working file `leaf` (a plain name, no '/', at most 15
  // characters, not one of the five) and returns its full name; it is
  // opened through OpenFile like the others and deleted with them. Returns
  // an empty text when the leaf is not such a name or no room is left.
  std::string Add(std::string_view leaf);

  // Opens working file `leaf` through the directory's descriptor, never
  // following a link; with O_CREAT a file that does not exist yet is
  // created exclusively, owner-only. As open(2): -1 with errno on failure.
  int Open(std::string_view leaf, int flags) const;

  // Deletes every working file (a file that is not there is no error),
  // then the private directory, when the name it was made under still
  // names it. Safe to call from a signal handler.
  void RemoveAll() const;

  // The leaf of `path` when it names a file of this directory, else empty.
  std::string_view LeafOf(std::string_view path) const;
  // The descriptor of the private directory, held for the run.
  int directory_fd() const { return directory_fd_; }

  // The run's private directory: the last one made and not yet destroyed,
  // or null.
  static const WorkingFiles* Active();

 private:
  WorkingFiles(int parent_fd, int directory_fd, std::string parent, std::string leaf);

  static constexpr std::size_t kMaxFiles = 16;
  static constexpr std::size_t kLeafBytes = 16;

  int parent_fd_;
  int directory_fd_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string directory_;
  std::string leaf_;  // the directory's own name in its parent
  std::string tmp_, mod_, tmp2_, tmp3_, pak_;
  // The leaves to delete, in order, kept where a signal handler can read
  // them without allocating.
  std::array<std::array<char, kLeafBytes>, kMaxFiles> leaves_{};
  volatile std::sig_atomic_t leaf_count_ = 0;
  std::deque<std::string> added_;
};

}  // namespace installer
