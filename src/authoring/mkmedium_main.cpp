// The mkmedium command: writes a distribution medium from a manifest.

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "authoring/interruption.h"
#include "authoring/mkmedium.h"

namespace {

// The running program's own file, for the installer that belongs to it.
std::string OwnPath(const char* argv0) {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return argv0;
  path.resize(static_cast<std::size_t>(length));
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  using installer::authoring::InterruptingSignal;
  std::vector<std::string> arguments(argv, argv + argc);
  installer::authoring::ArmInterruption();
  installer::authoring::InterruptibleRunner runner;
  const int status = installer::authoring::RunMkmedium(
      arguments, OwnPath(argc > 0 ? argv[0] : "mkmedium"), std::cout, std::cerr, runner);
  if (InterruptingSignal() != 0 && status == 128 + InterruptingSignal()) {
    // Ended by the signal, as the caller expects of a program it stopped.
    std::cerr.flush();
    std::signal(InterruptingSignal(), SIG_DFL);
    std::raise(InterruptingSignal());
  }
  return status;
}
