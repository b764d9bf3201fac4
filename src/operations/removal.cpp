#include "operations/removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"
#include "console/file_failure.h"
#include "medium/line_reader.h"
#include "medium/toc_entry.h"
#include "operations/confined_path.h"
#include "operations/held_signal.h"
#include "system/command_runner.h"
#include "system/mount_points.h"

namespace installer {

namespace {

// Whether `name` is there in `directory`, by its own status: a link counts
// whatever it points to, so a link whose target is missing, or was deleted
// by an earlier entry, is removed like any file.
bool Exists(int directory, const std::string& name) {
  struct stat info;
  return fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

void ReportPath(Console& console, MessageId id, const std::string& path) {
  console.hprintf(id);
  console << ' ' << path << '\n';
}

void ReportDeleted(Console& console, const std::string& path, bool list) {
  if (!list) return;
  console << "  ";
  ReportPath(console, MessageId::kDeleted, path);
}

// Warns about a path that resolving refused (outside the install directory
// or through a link: `not_deleted`; a missing directory component:
// `missing`). Returns false when the path is to be acted on.
bool Refused(Console& console, const ResolvedPath& resolved, MessageId not_deleted,
             MessageId missing, const std::string& path) {
  switch (resolved.resolution) {
    case Resolution::kResolved:
      return false;
    case Resolution::kMissing:
      ReportPath(console, missing, path);
      return true;
    case Resolution::kOutside:
    case Resolution::kThroughLink:
      ReportPath(console, not_deleted, path);
      return true;
  }
  return true;
}

void RemoveFile(Console& console, const std::string& path, bool list) {
  const ResolvedPath resolved = ResolveInside(path);
  if (Refused(console, resolved, MessageId::kFileNotDeleted, MessageId::kFileDoesNotExist, path))
    return;
  const int parent = resolved.parent.fd();
  if (!Exists(parent, resolved.name)) {
    ReportPath(console, MessageId::kFileDoesNotExist, path);
  } else if (unlinkat(parent, resolved.name.c_str(), 0) != 0) {
    // A final link is removed itself, never its target.
    ReportPath(console, MessageId::kFileNotDeleted, path);
  } else {
    ReportDeleted(console, path, list);
  }
}

// Removes a directory with everything below it. Returns false when no child
// process could be created: the removal then ends.
bool RemoveDirectory(Console& console, CommandRunner& runner, const std::string& path, bool list) {
  const ResolvedPath resolved = ResolveInside(path);
  if (Refused(console, resolved, MessageId::kDirectoryNotDeleted, MessageId::kDirectoryDoesNotExist,
              path))
    return true;
  const int parent = resolved.parent.fd();
  if (!Exists(parent, resolved.name)) {
    ReportPath(console, MessageId::kDirectoryDoesNotExist, path);
    return true;
  }
  // The remove command cannot tell a bind mount of a directory of the same
  // file system from an ordinary directory: it would empty it.
  if (HasMountAtOrBelow(parent, resolved.name)) {
    ReportPath(console, MessageId::kDirectoryNotDeleted, path);
    return true;
  }
  console.Flush();
  // Started inside the resolved parent on the last component alone, so no
  // path through a link reaches it (a final link is removed itself, its
  // target left as it is); no interpreter, so the name is one
  // argument whatever it holds; "--" keeps a name that begins with '-' from
  // being read as an option.
  if (runner.RunProgramIn(parent, {"/bin/rm", "-rf", "--one-file-system", "--", resolved.name}) ==
      -1) {
    console.perror("install");
    return false;
  }
  // The status of rm tells nothing reliable; whether the path is gone does.
  if (Exists(parent, resolved.name))
    ReportPath(console, MessageId::kDirectoryNotDeleted, path);
  else
    ReportDeleted(console, path, list);
  HonourHeldSignal(console);
  return true;
}

// A piece of a line longer than the reader's lines: it was cut, so the
// line holds no newline of its own.
bool IsCut(const std::string& line) { return line.size() >= kLineMax && line.back() != '\n'; }

}  // namespace

void RunREM(Console& console, CommandRunner& runner, const std::string& selection_file, bool list) {
  console << '\n';
  // A selection file that cannot be opened or read ends the run, reported
  // under its name.
  LineReader reader(selection_file, ExitOnFailure(console));
  std::string line;
  while (reader.Next(line)) {
    // A piece of a line too long for the reader is an entry cut short: its
    // path may be a fragment (a directory entry "X/sub" cut after "X"), so
    // it is never acted on. The rest of the line is read as a further
    // entry: in the selection file it is the next entry line, since the
    // selection copied the cut piece without a newline of its own.
    const bool cut = IsCut(line);
    if (toc::PackageFlag(line) == 'R') continue;  // required software stays
    // A line that ends before column 80 names nothing to remove. One that
    // reaches it has a path, empty when the field starts with a blank: such
    // a path does not exist.
    if (line.size() <= toc::kPathColumn) continue;
    const std::string path(toc::Path(line));
    const bool file = toc::EntryKind(line) == 'F';
    if (cut) {
      ReportPath(console, file ? MessageId::kFileNotDeleted : MessageId::kDirectoryNotDeleted, path);
    } else if (path.empty()) {
      ReportPath(console, file ? MessageId::kFileDoesNotExist : MessageId::kDirectoryDoesNotExist,
             path);
    } else if (file) {
      RemoveFile(console, path, list);
    } else if (!RemoveDirectory(console, runner, path, list)) {
      break;
    }
  }
  reader.Close();
  console << '\n';
  console.nprintf(MessageId::kRemovingFinished);
}

}  // namespace installer
