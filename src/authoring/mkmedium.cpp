/*
 * Runs the command from arguments to exit status: it parses the command line, fills in what the
 * options leave open, reads the manifest, hands all of it to WriteMedium and turns a refusal or a
 * signal into a message on err and a status. The installer, the image plan and gpg are settled
 * before the manifest is opened, so a fault there is reported first.
 */
#include "authoring/mkmedium.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "authoring/authoring_error.h"
#include "authoring/command_line.h"
#include "authoring/installer_location.h"
#include "authoring/interruption.h"
#include "authoring/iso_image.h"
#include "authoring/list_signer.h"
#include "authoring/manifest.h"
#include "authoring/medium_writer.h"

namespace installer::authoring {

int RunMkmedium(const std::vector<std::string>& arguments, const std::string& own_path,
                std::ostream& out, std::ostream& err, CommandRunner& runner) {
  // Declared outside the try blocks because the handler for a signal still names its output
  // directory.
  Invocation invocation;
  try {
    invocation = ParseCommandLine(arguments);
  } catch (const AuthoringError& fault) {
    return ReportUsageError(err, fault.what());
  }
  try {
    if (invocation.help || invocation.version) {
      out << (invocation.help ? kUsage : kVersion);
      return 0;
    }
    if (invocation.installer == InstallerChoice::kDefault)
      invocation.options.installer = DefaultInstaller(own_path);
    if (invocation.installer == InstallerChoice::kNone) invocation.options.installer.clear();
    const char* path_variable = std::getenv("PATH");
    const std::string search_path = path_variable != nullptr ? path_variable : "/usr/bin:/bin";
    std::optional<IsoPlan> iso;
    if (!invocation.iso_image.empty())
      iso = PlanIsoImage(invocation.iso_image, invocation.output_dir, search_path);
    if (!invocation.options.signing_key.empty()) invocation.options.gpg = FindGpg(search_path);
    std::ifstream file(invocation.manifest);
    if (!file) throw SystemError(invocation.manifest, errno);
    // Every fault of the manifest is reported at once, with those of the
    // paths it names.
    const Manifest manifest = ReadManifest(file, invocation.manifest);
    invocation.options.warnings = &err;
    // WriteMedium gets a bare pointer into the local optional, which therefore must outlive the
    // call and not be reset.
    if (iso) invocation.options.iso = &*iso;
    // The children's own messages must follow ours in order.
    out.flush();
    err.flush();
    const std::vector<std::string> unnamed =
        WriteMedium(manifest, invocation.manifest, invocation.staging_dir, invocation.output_dir,
                    invocation.options, runner);
    if (invocation.warn_unnamed) {
      for (const std::string& path : unnamed)
        err << "mkmedium: warning: '" << path
            << "' is in the staging tree, but no manifest line names it\n";
    }
    return 0;
  } catch (const AuthoringError& fault) {
    err << fault.what() << '\n';
    return 1;
  } catch (const Interrupted& interrupted) {
    err << "mkmedium: stopped by signal " << interrupted.signal_number() << "; "
        << invocation.output_dir << " is as it was\n";
    // Signal 2 gives status 130; main compares this value with the signal before it raises the
    // signal again.
    return 128 + interrupted.signal_number();
  }
}

}  // namespace installer::authoring
