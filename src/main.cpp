// The install command: builds the real seams from the process and runs.

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "dialogue/start_up.h"
#include "messages/catalogue.h"
#include "messages/console.h"
#include "system/command_runner.h"
#include "system/system_query.h"

namespace {
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}
}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  std::vector<std::string> arguments(argv, argv + argc);
  installer::Environment environment{Variable("LANG"), Variable("TMPDIR"),
                                     Variable("HOME"), Variable("PLXPWD")};
  installer::Catalogue catalogue;
  installer::Console console(std::cin, std::cout, std::cerr, catalogue);
  installer::PosixCommandRunner runner;
  installer::PosixSystemQuery system;
  const int status =
      installer::Run(arguments, environment, console, runner, system);
  std::cout.flush();
  return status;
}
