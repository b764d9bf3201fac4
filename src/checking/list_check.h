#pragma once
// The medium's checksum list against the medium: read as the installer
// reads it, each line's name matched with a file of the medium as written,
// as sha256sum -c takes it ("./02.tar") or as another presentation shows
// it, and every file it names opened below the medium directory alone: a
// name that leads out of the medium is a problem and is never opened, so
// the findings are the same whatever checksum such a line gives.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "checking/medium_files.h"
#include "checking/report.h"
#include "medium/checksum_list.h"

namespace installer::checking {

class ListCheck {
 public:
  // `files` opens the files of the medium `directory` (for findings).
  ListCheck(const MediumFiles& files, const std::string& directory, Report& report)
      : files_(files), directory_(directory), report_(report) {}

  // Reads the list of name variant `variant`, beside the table of
  // contents `toc`, reporting what makes the installer refuse it.
  void Read(int variant, const std::string& toc);
  // Whether a list was read.
  bool read() const { return loaded_.status == LoadedChecksumList::Status::kRead; }
  const std::string& path() const { return path_; }

  // What the list says of the medium file `name` (at `path`, for
  // findings), reporting lines that disagree (kConflicting); kNotNamed when
  // no line names it or no list was read. The file counts as checked by
  // the caller.
  ChecksumList::Lookup Expected(const std::string& name, const std::string& path);
  // Reports `path` when `actual` is not the checksum `expected`.
  void Compare(const std::string& path, const std::string& actual,
               const ChecksumList::Lookup& expected);
  // Checks the file of every line that names no file checked by the
  // caller: the table of contents, translation files, the program.
  void CheckOtherFiles();

 private:
  // A line's name as it names a file of the medium.
  struct Line {
    const ChecksumList::Named* named;
    bool outside;      // the name leads out of the medium by its text
    std::string name;  // MediumName
    std::string key;   // PresentationKey
  };

  const MediumFiles& files_;
  const std::string& directory_;
  Report& report_;
  std::string path_;
  LoadedChecksumList loaded_;
  std::vector<Line> lines_;
  std::set<std::string> checked_;  // keys of the files the caller checked
};

}  // namespace installer::checking
