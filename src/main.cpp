// The install command: builds the real seams from the process and runs.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "dialogue/start_up.h"
#include "messages/catalogue.h"
#include "system/command_runner.h"
#include "system/signals.h"
#include "system/system_query.h"

namespace {
// A standard stream that is closed gets a stand-in, so that no file the
// installer opens takes its number: standard input reads as empty,
// standard output refuses every write (its first write is reported as the
// error it is), the error stream discards.
void StandInForClosedStreams() {
  const struct {
    int fd;
    int flags;
  } streams[] = {{0, O_RDONLY}, {1, O_RDONLY}, {2, O_WRONLY}};
  for (const auto& stream : streams) {
    if (fcntl(stream.fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int fd = open("/dev/null", stream.flags);
    if (fd >= 0 && fd != stream.fd) {
      dup2(fd, stream.fd);
      close(fd);
    }
  }
}

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}
}  // namespace

int main(int argc, char** argv) {
  StandInForClosedStreams();
  installer::IgnoreFileSizeLimitSignal();
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  std::vector<std::string> arguments(argv, argv + argc);
  installer::Environment environment{Variable("LANG"), Variable("TMPDIR"), Variable("HOME"),
                                     Variable("PLXPWD"), Variable("INSTALL_MEDIUM_KEYRING"),
                                     Variable("TERM")};
  installer::Catalogue catalogue;
  installer::Console console(std::cin, std::cout, std::cerr, catalogue);
  installer::PosixCommandRunner runner;
  installer::PosixSystemQuery system;
  const int status = installer::Run(arguments, environment, console, runner, system);
  // What an early end printed (the usage line, the help page) must have
  // reached its reader too.
  if (!console.output_failed() && !std::cout.flush()) {
    std::cerr << "standard output: " << std::strerror(errno) << '\n';
    return status != 0 ? status : 1;
  }
  return status;
}
