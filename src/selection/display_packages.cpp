// DisplayPackages: the package list of the module file.
#include <cstdio>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/question.h"
#include "medium/toc_entry.h"
#include "selection/package_selection.h"
#include "selection/selection_files.h"
#include "system/working_files.h"

namespace installer {

namespace {
constexpr int kPageLines = 14;

void WritePackageLine(OutputFile& list, int number, std::string_view title) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%4d ", number);
  list.Write(prefix);
  list.Write(title);
  list.Write("\n");
}

// Counts the optional packages of the module file and, when `write_list`
// says so, writes the package list (TMP2); leaves the module title
// (newline included) in `title`.
int ReadPackages(Console& console, const WorkingFiles& files, bool write_list, std::string& title) {
  InputLines in(console, files.MOD());
  std::optional<OutputFile> list;
  if (write_list) list.emplace(console, files.TMP2(), OutputFile::Mode::kReplace);
  int count = 0;
  bool in_package = false;
  std::string package_title;
  std::string_view line;
  while (in.Next(line)) {
    if (in_package) {
      // Headers and continuation lines inside a package neither end it nor
      // give the module its title.
      if (toc::IsModuleHeader(line) || toc::PackageFlag(line) == '*') continue;
      if (list) WritePackageLine(*list, count, package_title);
      in_package = false;
    }
    if (toc::IsModuleHeader(line)) {
      title.assign(toc::TextFrom7(line));
    } else if (toc::PackageFlag(line) == 'R' || toc::PackageFlag(line) == '*') {
      continue;
    } else {
      // Every other flag, an absent one included, begins a package.
      ++count;
      if (list) package_title.assign(toc::Title(line));
      in_package = true;
    }
  }
  if (in_package && list) WritePackageLine(*list, count, package_title);
  if (list) list->Close();
  return count;
}

void ShowList(Console& console, const std::string& list_path) {
  console << '\n';
  console.nprintf(MessageId::kChoicesAre);
  console << "\n\n";
  InputLines list(console, list_path);
  std::string_view line;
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
  if (form == 1) {
    // The list is not shown, so it is not written: the package list file
    // would be made and deleted unread on every module.
    const int count = ReadPackages(console, files, false, title);
    if (count > 0) console << '\n' << title;
    return count;
  }
  const int count = ReadPackages(console, files, true, title);
  if (count > 0) ShowList(console, files.TMP2());
  RemoveOrExit(console, files.TMP2());
  return count;
}

}  // namespace installer
