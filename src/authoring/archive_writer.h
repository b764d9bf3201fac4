#pragma once
// Writing the archives of a medium with the system's tar and gzip, each run
// without a command interpreter.

#include <string>
#include <string_view>
#include <vector>

#include "system/command_runner.h"

namespace installer::authoring {

// Writes `archive_path` as a tar archive holding `members`, in this order,
// taken from `staging_dir`; a directory member is stored alone, without
// what lies below it. Every member is owned by root (0:0, by number), so
// that extraction as root never hands a file to a user id of the machine
// the medium was written on. Every file's content is stored in its own
// member, never as a hard link to another (which a package loaded without
// that other could not make). Modification times are kept to the
// nanosecond: a member whose time has a fraction of a second carries it in
// one extended header of its own, which holds its long name too; access
// and change times are not stored, so the same tree writes the same
// archive. The member list goes through `list_path`, a scratch
// file deleted afterwards; names are passed literally (no option, quoting
// or pattern meaning). All paths are absolute. Throws AuthoringError when
// /bin/tar cannot run or fails.
void WriteTarArchive(CommandRunner& runner, const std::string& staging_dir,
                     const std::vector<std::string>& members, const std::string& archive_path,
                     const std::string& list_path);

// Compresses `plain_path` with gzip into `plain_path` followed by `ending`
// (such as "tar.z"), removing the plain file. No name or time stamp is
// stored, so the same archive compresses to the same bytes. Throws
// AuthoringError when gzip cannot run or fails.
void CompressArchive(CommandRunner& runner, const std::string& plain_path, std::string_view ending);

}  // namespace installer::authoring
