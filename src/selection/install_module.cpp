// InstallModule: one module, from marking to the reduced module file.
#include "console/console.h"
#include "selection/package_selection.h"
#include "system/working_files.h"

namespace installer {

namespace {}  // namespace

int InstallModule(Console& console, const WorkingFiles& files, int mode, int count) {
  MarkDuplicates(console, files, count);
  const int packages = DisplayPackages(console, files, 1);
  for (;;) {
    const int result = MarkPackages(console, files, mode, count, packages);
    if (result != -1) return result;
    // The title and the list are not shown again.
    console.nprintf(MessageId::kNotAValidSelection);
    console << '\n';
  }
}

}  // namespace installer
