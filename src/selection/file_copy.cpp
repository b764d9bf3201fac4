// AppendFile and CopyFile: whole-file copies between the working files.
#include <fcntl.h>
#include <unistd.h>

#include "console/console.h"
#include "console/file_failure.h"
#include "selection/package_selection.h"
#include "selection/selection_files.h"
#include "system/file_access.h"

namespace installer {

namespace {
// Opens the source before the destination, so a source that cannot be opened is reported while the
// destination is still untouched.
void CopyBytes(Console& console, const std::string& source, const std::string& destination,
               OutputFile::Mode mode) {
  const int in = OpenFile(source, O_RDONLY);
  if (in < 0) {
    ExitOnFileError(console, source);
  }
  // Declared after the descriptor check, so it never holds a negative one; it closes the source
  // when the function returns, after the output is closed.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  OutputFile out(console, destination, mode);
  // A failed copy is reported under the source's name, not the destination's.
  if (!out.CopyFrom(in, -1, 0)) {
    ExitOnFileError(console, source);
  }
  out.Close();
}
}  // namespace

void AppendFile(Console& console, const std::string& source, const std::string& destination) {
  CopyBytes(console, source, destination, OutputFile::Mode::kAppend);
}

void CopyFile(Console& console, const std::string& source, const std::string& destination) {
  CopyBytes(console, source, destination, OutputFile::Mode::kReplace);
}

}  // namespace installer
