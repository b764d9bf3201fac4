#include "authoring/mkmedium.h"

#include <cerrno>
#include <fstream>

#include "authoring/authoring_error.h"
#include "authoring/command_line.h"
#include "authoring/manifest.h"
#include "authoring/medium_writer.h"

namespace installer::authoring {

int RunMkmedium(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                CommandRunner& runner) {
  Invocation invocation;
  try {
    invocation = ParseCommandLine(arguments);
  } catch (const AuthoringError& fault) {
    err << fault.what() << '\n' << kUsage;
    return 1;
  }
  try {
    if (invocation.help) {
      out << kUsage;
      return 0;
    }
    std::ifstream file(invocation.manifest);
    if (!file) throw SystemError(invocation.manifest, errno);
    const Manifest manifest = ParseManifest(file, invocation.manifest);
    invocation.options.warnings = &err;
    // The children's own messages must follow ours in order.
    out.flush();
    err.flush();
    WriteMedium(manifest, invocation.manifest, invocation.staging_dir, invocation.output_dir,
                invocation.options, runner);
    return 0;
  } catch (const AuthoringError& fault) {
    err << fault.what() << '\n';
    return 1;
  }
}

}  // namespace installer::authoring
