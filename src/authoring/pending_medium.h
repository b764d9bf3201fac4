#pragma once
// A medium under construction: a hidden directory beside the output
// directory that receives every file, and is moved into place only when all
// of them are written, so a failure leaves the output directory untouched.

#include <string>
#include <vector>

namespace installer::authoring {

class PendingMedium {
 public:
  // Makes the hidden directory beside `output_dir` (in its parent, which
  // must exist). Throws AuthoringError when `output_dir` exists and is not
  // a directory, or the hidden directory cannot be made.
  explicit PendingMedium(const std::string& output_dir);
  // Removes the hidden directory with everything in it, unless committed.
  ~PendingMedium();
  PendingMedium(const PendingMedium&) = delete;
  PendingMedium& operator=(const PendingMedium&) = delete;

  // Absolute path of `name` inside the hidden directory.
  std::string PathOf(const std::string& name) const;

  // Moves the files into place. A missing output directory is the hidden
  // directory renamed. An existing one keeps its other files (a program,
  // notes), but every file in it named as a table of contents, a checksum
  // list, its signature, a plain or a compressed archive is replaced or
  // deleted, so nothing of an earlier medium can be mistaken for part of
  // this one.
  // Throws AuthoringError, before anything is moved, when a directory in
  // the output directory takes the name of a file of the medium.
  void Commit();

 private:
  std::string output_;
  std::string hidden_;
  bool committed_ = false;
};

// Whether `name` is a medium file name: one of the six table-of-contents
// names, checksum list names or signature names, or two characters followed by an archive
// suffix or a compressed archive ending.
bool IsMediumFileName(const std::string& name);

}  // namespace installer::authoring
