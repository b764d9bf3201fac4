/*
 * Runs the checker on the process's arguments and turns a failed write to standard output into
 * exit status 2.
 */
#include <iostream>

#include "checking/checkmedium.h"
#include "system/command_runner.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  installer::PosixCommandRunner runner;
  const int status = installer::checking::RunCheckmedium(arguments, std::cout, std::cerr, runner);
  std::cout.flush();
  return std::cout ? status : 2;
}
