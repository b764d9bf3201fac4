// AppendFile and CopyFile: whole-file copies between the working files.
#include <cstdio>

#include "distribution/package_selection.h"
#include "distribution/selection_files.h"

namespace installer {

namespace {
void CopyBytes(Console& console, const std::string& source,
               const std::string& destination, const char* mode) {
  FilePtr in = OpenOrExit(console, source, "rb");
  FilePtr out = OpenOrExit(console, destination, mode);
  // Byte for byte in effect; block-wise so a large module stays cheap.
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0)
    std::fwrite(buffer, 1, got, out.get());
}
}  // namespace

void AppendFile(Console& console, const std::string& source,
                const std::string& destination) {
  CopyBytes(console, source, destination, "ab");
}

void CopyFile(Console& console, const std::string& source,
              const std::string& destination) {
  CopyBytes(console, source, destination, "wb");
}

}  // namespace installer
