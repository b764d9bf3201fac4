// The least a program can do with a table of contents: read it once, line
// by line, and either call stat on every entry's path (--stat) or copy
// every entry line to an output file (--copy FILE), or just read (--read).

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: toc_pass_baseline --stat|--read|--copy OUT TOC\n");
    return 2;
  }
  const bool stat_paths = std::strcmp(argv[1], "--stat") == 0;
  const bool copy = std::strcmp(argv[1], "--copy") == 0;
  std::FILE* out = copy ? std::fopen(argv[2], "w") : nullptr;
  std::FILE* toc = std::fopen(argv[copy ? 3 : 2], "r");
  if (toc == nullptr || (copy && out == nullptr)) return 1;
  char line[512];
  long present = 0;
  bool first = true;
  while (std::fgets(line, sizeof line, toc) != nullptr) {
    if (first) {
      first = false;
      continue;
    }
    if (copy) std::fputs(line, out);
    if (!stat_paths || std::strlen(line) <= 80 || line[3] == '*') continue;
    char* path = line + 80;
    path[std::strcspn(path, " \t\n")] = '\0';
    struct stat status;
    if (stat(path, &status) == 0) ++present;
  }
  std::fclose(toc);
  if (out != nullptr) std::fclose(out);
  std::printf("%ld\n", present);
  return 0;
}
