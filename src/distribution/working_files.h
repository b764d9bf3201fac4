#pragma once
// The five working files of one run. They live in one private directory
// (owner-only, made with exclusive creation) under the temporary directory,
// so no other user can race for their names.

#include <optional>
#include <string>

namespace installer {

class WorkingFiles {
 public:
  // Makes the private directory "plxXXXXXX" in `temporary_directory`
  // (the value of TMPDIR, or "/tmp" when that is unset or empty). On failure
  // returns nullopt and puts the reason, for the error stream, in `error`.
  static std::optional<WorkingFiles> Create(std::string temporary_directory,
                                            std::string* error);

  const std::string& TMP() const { return tmp_; }   // scratch copy
  const std::string& MOD() const { return mod_; }   // module file
  const std::string& TMP2() const { return tmp2_; } // package list
  const std::string& TMP3() const { return tmp3_; } // scratch copy
  const std::string& PAK() const { return pak_; }   // selection file
  const std::string& directory() const { return directory_; }

  // Deletes the five files in the order TMP, TMP2, TMP3, MOD, PAK (a file
  // that is not there is no error), then the private directory.
  void RemoveAll() const;

 private:
  explicit WorkingFiles(std::string directory);

  std::string directory_;
  std::string tmp_, mod_, tmp2_, tmp3_, pak_;
};

}  // namespace installer
