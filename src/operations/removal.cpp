#include "operations/removal.h"

#include <sys/stat.h>
#include <unistd.h>

#include "dialogue/exit.h"
#include "distribution/line_reader.h"
#include "distribution/toc_entry.h"
#include "messages/console.h"
#include "operations/confined_path.h"
#include "operations/held_signal.h"
#include "system/command_runner.h"

namespace installer {

namespace {

constexpr int kFileNotDeleted = 53;
constexpr int kDeleted = 54;
constexpr int kFileMissing = 55;
constexpr int kDirectoryNotDeleted = 56;
constexpr int kDirectoryMissing = 57;
constexpr int kRemovingFinished = 58;

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

void Report(Console& console, int id, const std::string& path) {
  console.hprintf(id);
  console << ' ' << path << '\n';
}

void ReportDeleted(Console& console, const std::string& path, bool list) {
  if (!list) return;
  console << "  ";
  Report(console, kDeleted, path);
}

void RemoveFile(Console& console, const std::string& path, bool list) {
  if (!StaysInside(path)) {
    Report(console, kFileNotDeleted, path);
  } else if (!Exists(path)) {
    Report(console, kFileMissing, path);
  } else if (unlink(path.c_str()) != 0) {
    Report(console, kFileNotDeleted, path);
  } else {
    ReportDeleted(console, path, list);
  }
}

// Removes a directory with everything below it. Returns false when no child
// process could be created: the removal then ends.
bool RemoveDirectory(Console& console, CommandRunner& runner, const std::string& path,
                     bool list) {
  if (!StaysInside(path)) {
    Report(console, kDirectoryNotDeleted, path);
    return true;
  }
  if (!Exists(path)) {
    Report(console, kDirectoryMissing, path);
    return true;
  }
  console.Flush();
  // No interpreter: the path is one argument whatever it holds, and "--"
  // keeps a path that begins with '-' from being read as an option.
  if (runner.RunProgram({"/bin/rm", "-rf", "--", path}) == -1) {
    console.perror("install");
    return false;
  }
  // The status of rm tells nothing reliable; whether the path is gone does.
  if (Exists(path))
    Report(console, kDirectoryNotDeleted, path);
  else
    ReportDeleted(console, path, list);
  HonourHeldSignal(console);
  return true;
}

}  // namespace

void RunREM(Console& console, CommandRunner& runner, const std::string& selection_file,
            bool list) {
  console << '\n';
  LineReader reader(selection_file);
  if (!reader.is_open()) {
    console.perror(selection_file);
    exite(1);
  }
  std::string line;
  while (reader.Next(line)) {
    if (toc::PackageFlag(line) == 'R') continue;  // required software stays
    const std::string path(toc::Path(line));
    // An entry that ends before column 80 names nothing to remove.
    if (path.empty()) continue;
    if (toc::EntryKind(line) == 'F') {
      RemoveFile(console, path, list);
    } else if (!RemoveDirectory(console, runner, path, list)) {
      break;
    }
  }
  reader.Close();
  console << '\n';
  console.nprintf(kRemovingFinished);
}

}  // namespace installer
