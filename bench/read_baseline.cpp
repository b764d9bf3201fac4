// The least a program can do to compare an installed tree with a medium:
// read every archive once, then every installed file an entry of the table
// of contents names once.
// Usage: read_baseline INSTALL_DIR TOC ARCHIVE...

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
char buffer[1 << 16];

long ReadAll(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  long total = 0;
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) total += got;
  close(fd);
  return total;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: read_baseline INSTALL_DIR TOC ARCHIVE...\n");
    return 2;
  }
  long bytes = 0;
  for (int i = 3; i < argc; ++i) bytes += ReadAll(argv[i]);
  std::FILE* toc = std::fopen(argv[2], "r");
  if (toc == nullptr) return 1;
  char line[512];
  const std::string directory = std::string(argv[1]) + "/";
  while (std::fgets(line, sizeof line, toc) != nullptr) {
    if (std::strlen(line) <= 80 || line[3] == '*') continue;
    char* path = line + 80;
    path[std::strcspn(path, " \t\n")] = '\0';
    bytes += ReadAll((directory + path).c_str());
  }
  std::fclose(toc);
  std::printf("%ld\n", bytes);
  return 0;
}
