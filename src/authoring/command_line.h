#pragma once
// The command line of mkmedium.

#include <ostream>
#include <string>
#include <vector>

#include "authoring/medium_writer.h"

namespace installer::authoring {

// The usage text, ending with a newline.
extern const char kUsage[];
// The --version line, ending with a newline.
extern const char kVersion[];

// Which installer goes onto the medium.
enum class InstallerChoice {
  kDefault,  // the one built or installed with mkmedium
  kFile,     // --installer=FILE, in options.installer
  kNone,     // --no-installer
};

struct Invocation {
  bool help = false;     // --help: print the usage and do nothing else
  bool version = false;  // --version: print the version and do nothing else
  InstallerChoice installer = InstallerChoice::kDefault;
  bool warn_unnamed = true;  // warn about staged files no manifest line names
  std::string iso_image;     // --iso=FILE, or empty
  std::string manifest;
  std::string staging_dir;
  std::string output_dir;
  MediumOptions options;
};

// The exit status of a usage error: apart from 1, a refused medium.
inline constexpr int kUsageErrorStatus = 2;

// Prints `reason`, the usage line and a pointer to --help on `err`;
// returns kUsageErrorStatus.
int ReportUsageError(std::ostream& err, const std::string& reason);

// Reads `arguments` (the program name first). Throws AuthoringError with
// the reason for an unknown option, a bad option value or a wrong number
// of operands.
Invocation ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace installer::authoring
