#pragma once
// Writing the archives of a medium with the system's tar and a gzip
// compressor, each run without a command interpreter.

#include <string>
#include <vector>

#include "system/command_runner.h"

namespace installer::authoring {

// One archive to write: `members`, in this order, into `path`; the member
// list goes through `list_path`, a scratch file deleted afterwards.
struct ArchiveOrder {
  std::vector<std::string> members;
  std::string path;
  std::string list_path;
};

// Writes every archive of `orders` as a tar archive of members taken from
// `staging_dir`, gzip-compressed when `compressed`, several at once (as
// many as the processors this process may run on) and returns the SHA-256
// of each (64 lower-case hexadecimal digits), in the order of `orders`.
// A directory member is stored alone, without what lies below it. Every
// member is owned by root (0:0, by number), so that extraction as root
// never hands a file to a user id of the machine the medium was written
// on. Every file's content is stored in its own member, never as a hard
// link to another (which a package loaded without that other could not
// make). Modification times are kept to the nanosecond: a member whose
// time has a fraction of a second carries it in one extended header of
// its own, which holds its long name too; access and change times are not
// stored. Names are passed literally (no option, quoting or pattern
// meaning). All paths are absolute.
// The compressor is pigz when it is in a directory of PATH, else
// /bin/gzip; neither stores a name or a time, and pigz's output does not
// depend on its number of threads, so the same tree writes the same
// archives on every run.
// Throws AuthoringError when a program cannot run or fails, naming it and
// the archive's file name ("/bin/tar failed writing 02.tar"); what was
// written is left for the caller to remove.
std::vector<std::string> WriteArchives(CommandRunner& runner, const std::string& staging_dir,
                                       const std::vector<ArchiveOrder>& orders, bool compressed);

}  // namespace installer::authoring
