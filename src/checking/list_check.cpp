/*
 * Reads the checksum list beside a table of contents and reports where list and medium disagree.
 * Read comes first and turns the list into lines_, each with its name as written and its
 * presentation key. Expected then answers for files the caller checksums itself and records their
 * keys in checked_. CheckOtherFiles comes last, since it opens and checksums just the lines whose
 * keys are not recorded by then.
 */
#include "checking/list_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "checksums/sha256.h"

namespace installer::checking {

namespace {

constexpr char kRefused[] = ": the installer refuses to load from the medium";

// lstat does not follow links, so a link to nothing exists here. Read needs this to tell such a
// link from a list that is absent.
bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

void ListCheck::Read(int variant, const std::string& toc) {
  const std::string name(kChecksumListNames[variant]);
  path_ = directory_ + "/" + name;
  MediumFile file = files_.Open(name);
  if (file.status == MediumFile::Status::kMissing && !Exists(path_)) {
    for (std::string_view other : kChecksumListNames) {
      if (Exists(directory_ + "/" + std::string(other)))
        report_.Warning(
            directory_ + "/" + std::string(other),
            "a checksum list the installer does not read: beside " + toc + " it reads " + path_);
    }
    return;
  }
  if (file.status != MediumFile::Status::kOpened) {
    report_.Problem(path_,
                    (file.status == MediumFile::Status::kMissing ? std::string("a link to nothing")
                                                                 : NotReadBecause(file)) +
                        kRefused);
    return;
  }
  ::close(file.fd);
  loaded_ = LoadChecksumList(path_);
  if (loaded_.status == LoadedChecksumList::Status::kUnreadable) {
    report_.Problem(path_,
                    std::string("cannot be read: ") + std::strerror(loaded_.error) + kRefused);
    return;
  }
  if (!read()) return;
  for (std::size_t line : loaded_.malformed_lines)
    report_.Problem(At(path_, line), "not a checksum line in the format of sha256sum");
  if (loaded_.list.empty()) report_.Problem(path_, std::string("names no file") + kRefused);
  // Each Line points into loaded_.list, so loaded_ must stay unchanged for as long as lines_ is
  // used.
  for (const ChecksumList::Named& named : loaded_.list.lines()) {
    const std::string medium_name = MediumName(named.name);
    lines_.push_back({&named, LeavesMedium(named.name), medium_name, PresentationKey(medium_name)});
  }
}

ChecksumList::Lookup ListCheck::Expected(const std::string& name, const std::string& path) {
  const std::string key = PresentationKey(name);
  // Recorded before the lookup, so the file counts as checked even when its lines conflict.
  checked_.insert(key);
  // The lines naming it as written; when there are none, the lines naming
  // it as another presentation shows it.
  std::vector<const ChecksumList::Named*> naming;
  for (const Line& line : lines_)
    if (!line.outside && line.name == name) naming.push_back(line.named);
  if (naming.empty()) {
    for (const Line& line : lines_)
      if (!line.outside && line.key == key) naming.push_back(line.named);
  }
  ChecksumList::Lookup lookup;
  if (naming.empty()) return lookup;
  lookup.result = ChecksumList::Lookup::Result::kNamed;
  lookup.checksum = naming.front()->checksum;
  lookup.line = naming.front()->line;
  for (const ChecksumList::Named* other : naming) {
    if (other->checksum != lookup.checksum) {
      report_.Problem(At(path_, lookup.line), "more than one checksum for " + path);
      lookup.result = ChecksumList::Lookup::Result::kConflicting;
      break;
    }
  }
  return lookup;
}

// Ignores expected.result, so the caller must deal with kNotNamed and kConflicting beforehand.
void ListCheck::Compare(const std::string& path, const std::string& actual,
                        const ChecksumList::Lookup& expected) {
  if (actual != expected.checksum)
    report_.Problem(path, "checksum does not match the medium's list " + At(path_, expected.line));
}

void ListCheck::CheckOtherFiles() {
  for (const Line& line : lines_) {
    const std::string where = At(path_, line.named->line);
    if (line.outside) {
      report_.Problem(where, line.named->name + " lies outside the medium: not read");
      continue;
    }
    // Compared by key, so a line spelled differently from the caller's file is skipped too.
    if (checked_.count(line.key) != 0) continue;
    const MediumFile file = files_.OpenAsPresented(line.name);
    if (file.status != MediumFile::Status::kOpened) {
      report_.Problem(where, line.named->name + " " + NotReadBecause(file));
      continue;
    }
    const std::string path = directory_ + "/" + file.name;
    const std::string checksum = DescriptorChecksum(file.fd);
    // Saved at once, because close may overwrite errno before the message is made.
    const int error = errno;
    ::close(file.fd);
    if (checksum.empty()) {
      report_.Problem(path, std::string("cannot be read: ") + std::strerror(error));
      continue;
    }
    Compare(path, checksum,
            {ChecksumList::Lookup::Result::kNamed, line.named->checksum, line.named->line});
  }
}

}  // namespace installer::checking
