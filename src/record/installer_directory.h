#pragma once
// The installer's own directory at the top of an install directory, and
// the names of what it holds. Every part of the system that names them
// takes them from here.

#include "medium/member_path.h"

namespace installer {

// The hidden directory that belongs to the installer (kInstallerDirectoryText,
// medium/member_path.h): never a member, never listed, verified, removed or
// counted as a package's path.

// The record of the packages installed, in that directory.
inline constexpr char kRecordFileName[] = "record";
// A record being written, before it is renamed to kRecordFileName.
inline constexpr char kRecordTemporaryName[] = "record.new";
// A record that was damaged or of an unknown version, kept aside as
// "record.aside.1", "record.aside.2", ... (the first free number).
inline constexpr char kRecordAsidePrefix[] = "record.aside.";

}  // namespace installer
