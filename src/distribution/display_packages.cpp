// DisplayPackages: the package list of the module file.
#include <cstdio>
#include <string>

#include "dialogue/question.h"
#include "distribution/line_reader.h"
#include "distribution/package_selection.h"
#include "distribution/selection_files.h"
#include "distribution/toc_entry.h"
#include "distribution/working_files.h"
#include "messages/console.h"

namespace installer {

namespace {
constexpr int kChoicesAre = 44;
constexpr int kPageLines = 14;

void WritePackageLine(std::FILE* list, int number, std::string_view title) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%4d ", number);
  Write(list, prefix);
  Write(list, title);
  Write(list, "\n");
}

// Writes the package list (TMP2); returns the number of optional
// packages and leaves the module title (newline included) in `title`.
int WritePackageList(Console& console, const WorkingFiles& files, std::string& title) {
  LineReader in(files.MOD());
  RequireOpen(console, in, files.MOD());
  FilePtr list = OpenOrExit(console, files.TMP2(), "w");
  int count = 0;
  bool in_package = false;
  std::string package_title;
  std::string line;
  while (in.Next(line)) {
    if (in_package) {
      // Headers and continuation lines inside a package neither end it nor
      // give the module its title.
      if (toc::IsModuleHeader(line) || toc::PackageFlag(line) == '*') continue;
      WritePackageLine(list.get(), count, package_title);
      in_package = false;
    }
    if (toc::IsModuleHeader(line)) {
      title = std::string(toc::TextFrom7(line));
    } else if (toc::PackageFlag(line) == 'R' || toc::PackageFlag(line) == '*') {
      continue;
    } else {
      // Every other flag, an absent one included, begins a package.
      ++count;
      package_title = std::string(toc::Title(line));
      in_package = true;
    }
  }
  if (in_package) WritePackageLine(list.get(), count, package_title);
  return count;
}

void ShowList(Console& console, const std::string& list_path) {
  console << '\n';
  console.nprintf(kChoicesAre);
  console << "\n\n";
  LineReader list(list_path);
  RequireOpen(console, list, list_path);
  std::string line;
  int shown = 0;
  while (list.Next(line)) {
    if (shown == kPageLines) {
      if (!AskMore(console, true)) break;
      shown = 0;
    }
    console << line;
    ++shown;
  }
}
}  // namespace

int DisplayPackages(Console& console, const WorkingFiles& files, int form) {
  std::string title;
  const int count = WritePackageList(console, files, title);
  if (count > 0) {
    if (form == 1)
      console << '\n' << title;
    else
      ShowList(console, files.TMP2());
  }
  RemoveOrExit(console, files.TMP2());
  return count;
}

}  // namespace installer
