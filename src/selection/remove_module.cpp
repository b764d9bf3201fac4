// RemoveModule: one module's entries out of the selection file.
#include <cstdio>
#include <string>

#include "medium/toc_entry.h"
#include "selection/package_selection.h"
#include "selection/selection_files.h"
#include "system/file_access.h"
#include "system/working_files.h"

namespace installer {

void RemoveModule(Console& console, const WorkingFiles& files, int n) {
  const std::string key = ModuleKey(n);
  {
    // A failed open ends through the orderly exit too, so no working file
    // is left behind.
    InputLines in(console, files.PAK());
    OutputFile out(console, files.TMP3(), OutputFile::Mode::kReplace);
    std::string_view line;
    while (in.Next(line))
      if (!toc::IsModule(line, key)) out.Write(line);
    out.Close();
  }
  UnlinkFile(files.PAK());
  CopyFile(console, files.TMP3(), files.PAK());
  UnlinkFile(files.TMP3());
}

}  // namespace installer
