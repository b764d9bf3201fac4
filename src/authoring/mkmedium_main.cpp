// The mkmedium command: writes a distribution medium from a manifest.

#include <iostream>
#include <string>
#include <vector>

#include "authoring/mkmedium.h"
#include "system/command_runner.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  installer::PosixCommandRunner runner;
  return installer::authoring::RunMkmedium(arguments, std::cout, std::cerr, runner);
}
