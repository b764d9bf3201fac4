/*
 * Loads a medium's checksum list, either from bytes pinned earlier in the run or from the file,
 * and answers what checksum it gives for a file. The pin is process-wide state, so PinChecksumList
 * must run before the MediumChecksums object that is to use it is built; objects built earlier
 * keep what they loaded. Callers look at present() and Problem() first, then at For(), whose error
 * and checksum they must both examine. The two free functions at the end follow that path for the
 * table of contents and for text already in memory.
 */
#include "operations/medium_checksums.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "checksums/sha256.h"

namespace installer {

namespace {

// The variant starts at -1, which no index of a list name equals, so nothing counts as pinned
// until PinChecksumList has run.
struct PinnedList {
  std::string directory;
  int variant = -1;
  std::string text;
};

// The one list pinned in this run, when there is one.
PinnedList& Pinned() {
  static PinnedList pinned;
  return pinned;
}

LoadedChecksumList LoadList(const std::string& directory, int variant, const std::string& path) {
  const PinnedList& pinned = Pinned();
  // The directory is compared as text, so it must be spelled as it was when pinned: after a pin
  // for "/cdrom", asking for "/cdrom/" goes to the file.
  if (pinned.variant == variant && pinned.directory == directory)
    return ParseChecksumList(pinned.text);
  return LoadChecksumList(path);
}

}  // namespace

void PinChecksumList(const std::string& directory, int variant, std::string text) {
  // There is one slot: a second pin replaces the first, even for another directory.
  Pinned() = PinnedList{directory, variant, std::move(text)};
}

// The initialisers depend on the order in which the members are declared, since loading the list
// needs the finished path_.
MediumChecksums::MediumChecksums(const std::string& directory, int name_variant_index)
    : directory_(directory),
      path_(directory + "/" + std::string(kChecksumListNames.at(name_variant_index))),
      loaded_(LoadList(directory, name_variant_index, path_)) {}

std::string MediumChecksums::Problem() const {
  switch (loaded_.status) {
    case LoadedChecksumList::Status::kAbsent:
      return {};
    case LoadedChecksumList::Status::kUnreadable:
      return path_ + ": cannot read the medium's checksum list: " +
             (loaded_.error == EFBIG ? std::string("longer than any medium's list")
                                     : std::string(std::strerror(loaded_.error)));
    case LoadedChecksumList::Status::kRead:
      break;
  }
  // One malformed line makes the whole list unusable, however many good lines it has, and only the
  // first such line is reported.
  if (!loaded_.malformed_lines.empty())
    return path_ + ":" + std::to_string(loaded_.malformed_lines.front()) +
           ": not a checksum line in the format of sha256sum";
  if (loaded_.list.empty()) return path_ + ": the medium's checksum list names no file";
  return {};
}

// Without a list the result has neither error nor checksum, even when `required` is set, so an
// empty checksum means that there is nothing to compare.
MediumChecksums::Expected MediumChecksums::For(const std::string& file_name, bool required) const {
  Expected expected;
  if (!present()) return expected;
  const std::string file = directory_ + "/" + file_name;
  struct stat identity {};
  const bool known = ::stat(file.c_str(), &identity) == 0;
  // A name with a directory part reaches the file when it leads, from the
  // directory, to the same file.
  const auto same_file = [&](const std::string& name) {
    // When the file itself cannot be examined there is no identity to compare, so no name can
    // match by device and inode.
    if (!known) return false;
    const std::string path = name.front() == '/' ? name : directory_ + "/" + name;
    struct stat other {};
    return ::stat(path.c_str(), &other) == 0 && other.st_dev == identity.st_dev &&
           other.st_ino == identity.st_ino;
  };
  const ChecksumList::Lookup lookup = loaded_.list.FindFile(file_name, same_file);
  switch (lookup.result) {
    case ChecksumList::Lookup::Result::kNotNamed:
      if (required) expected.error = file + ": not named in the medium's checksum list " + path_;
      break;
    case ChecksumList::Lookup::Result::kConflicting:
      expected.error = path_ + ":" + std::to_string(lookup.line) + ": the list gives " + file +
                       " more than one checksum";
      break;
    case ChecksumList::Lookup::Result::kNamed:
      expected.checksum = lookup.checksum;
      expected.line = lookup.line;
      break;
  }
  return expected;
}

namespace {

// Why the file at `path`, whose checksum is `checksum`, is not the one the
// list gives: empty when it is.
std::string Mismatch(const MediumChecksums& checksums, const MediumChecksums::Expected& expected,
                     const std::string& path, const std::string& checksum) {
  if (checksum == expected.checksum) return {};
  return path + ": checksum does not match the medium's list " + checksums.path() + ":" +
         std::to_string(expected.line);
}

}  // namespace

std::string CheckTableOfContents(const std::string& directory, const std::string& toc_name,
                                 int name_variant_index) {
  const MediumChecksums checksums(directory, name_variant_index);
  // An unusable list yields no complaint here; RunTAR asks Problem() itself and fails the load on
  // it.
  if (!checksums.present() || !checksums.Problem().empty()) return {};
  const MediumChecksums::Expected expected = checksums.For(toc_name, false);
  if (!expected.error.empty()) return expected.error;
  if (expected.checksum.empty()) return {};
  const std::string path = directory + "/" + toc_name;
  const std::string checksum = checking::FileChecksum(path);
  // A hex digest is never empty, so an empty string can stand for a file that could not be read,
  // with errno giving the reason.
  if (checksum.empty()) return path + ": " + std::strerror(errno);
  return Mismatch(checksums, expected, path, checksum);
}

std::string CheckListedContent(const MediumChecksums& checksums, const std::string& file_name,
                               std::string_view text) {
  if (std::string problem = checksums.Problem(); !problem.empty()) return problem;
  // The list must be present: with none, For() gives an empty checksum without an error, and the
  // digest below would be reported as a mismatch.
  const MediumChecksums::Expected expected = checksums.For(file_name, true);
  if (!expected.error.empty()) return expected.error;
  checking::Sha256 sha256;
  sha256.Update(text.data(), text.size());
  return Mismatch(checksums, expected, checksums.directory() + "/" + file_name,
                  sha256.HexDigest());
}

}  // namespace installer
