#pragma once
// The record file in the installer's own directory, written atomically
// (a temporary file beside it, synced, renamed, the directory synced) and
// read with its damage named. Every call names files relative to the
// directory's descriptor, never following a link.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "record/record.h"
#include "record/record_text.h"

namespace installer {

// What reading a record found.
struct RecordRead {
  enum class Status {
    kAbsent,          // no record: nothing was loaded since records began
    kUnreadable,      // it cannot be opened or read, or is not a regular file
    kUntrusted,       // it, or the installer's directory, may be written by another user
    kDamaged,         // not a record, cut short, altered or malformed
    kUnknownVersion,  // written by an installer of another version
    kRead,
  };
  Status status = Status::kAbsent;
  // What the problem is about, below the install directory (the record,
  // or the installer's directory), and the problem in words, for every
  // status but kAbsent and kRead.
  std::string where;
  std::string problem;
  Record record;
};

// Reads kRecordFileName in the installer's directory open as
// `installer_dir`. The file must be a regular file owned by the running
// user or root and writable by no one else.
RecordRead ReadRecord(int installer_dir);

// Reads the record of the install directory open as `install_dir`: its
// kInstallerDirectoryText (not followed when a link) must be a directory
// owned by the running user or root and writable by no one else. No
// installer directory is kAbsent.
RecordRead ReadInstalledRecord(int install_dir);

// Writes `record` to kRecordTemporaryName in `installer_dir` (a stale one
// replaced), mode 0644, and syncs it; the record in place is untouched.
// Returns nullopt, or what failed ("record.new: write: No space left on
// device"); on failure the temporary file is removed.
std::optional<std::string> StageRecord(int installer_dir, const Record& record);

// Renames the staged record over kRecordFileName and syncs the directory:
// the record changes at once, whole. Returns nullopt or what failed.
std::optional<std::string> InstallStagedRecord(int installer_dir);

// Removes a staged record, if any (an undone load). Returns nullopt or
// what failed.
std::optional<std::string> DiscardStagedRecord(int installer_dir);

// StageRecord, then InstallStagedRecord.
std::optional<std::string> WriteRecord(int installer_dir, const Record& record);

// Renames kRecordFileName to the first free kRecordAsidePrefix name
// ("record.aside.1", ...) and syncs the directory, so that a fresh record
// can be written while the old one is kept. Returns nullopt with the name
// in `aside`, or what failed.
std::optional<std::string> SetRecordAside(int installer_dir, std::string& aside);

// Why a directory or file of `status` is not to be trusted ("owned by uid
// 1000", "writable by others"), or nullopt: owned by the running user or
// root and writable by no one else.
std::optional<std::string> UntrustedBecause(const struct stat& status);

}  // namespace installer
