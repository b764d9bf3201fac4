#pragma once
// The command line of mkmedium.

#include <string>
#include <vector>

#include "authoring/medium_writer.h"

namespace installer::authoring {

// The usage text, ending with a newline.
extern const char kUsage[];

struct Invocation {
  bool help = false;  // --help: print the usage and do nothing else
  std::string manifest;
  std::string staging_dir;
  std::string output_dir;
  MediumOptions options;
};

// Reads `arguments` (the program name first). Throws AuthoringError with
// the reason for an unknown option, a bad option value or a wrong number
// of operands.
Invocation ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace installer::authoring
