#include "distribution/selection_files.h"

#include <cstdio>

#include "dialogue/exit.h"
#include "distribution/line_reader.h"
#include "messages/console.h"

namespace installer {

FilePtr OpenOrExit(Console& console, const std::string& path, const char* mode) {
  FilePtr file(std::fopen(path.c_str(), mode));
  if (!file) {
    console.perror(path);
    exite(1);
  }
  return file;
}

void RequireOpen(Console& console, const LineReader& reader, const std::string& path) {
  if (reader.is_open()) return;
  console.perror(path);
  exite(1);
}

void RemoveOrExit(Console& console, const std::string& path) {
  if (std::remove(path.c_str()) == 0) return;
  console.perror(path);
  exite(1);
}

void Write(std::FILE* file, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), file);
}

std::string ModuleKey(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "%02d", n);
  return std::string(key, 2);
}

}  // namespace installer
