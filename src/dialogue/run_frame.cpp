#include "dialogue/run_frame.h"

#include <utility>

#include "console/console.h"
#include "console/exit.h"
#include "console/translation.h"
#include "operations/list_signature.h"
#include "system/signals.h"
#include "system/working_files.h"

namespace installer {

namespace {

void (*extra_signal_cleanup)() = nullptr;

// What a signal that ends the run deletes.
void RemoveWorkingFiles() {
  if (const WorkingFiles* files = WorkingFiles::Active()) files->RemoveAll();
  if (extra_signal_cleanup != nullptr) extra_signal_cleanup();
}

// The temporary directory, absolute: relative to the start directory when
// given relative, "/tmp" when unset or empty.
std::string TemporaryDirectory(const Session& session) {
  const std::string tmpdir = session.environment.TMPDIR.value_or("");
  if (tmpdir.empty()) return "/tmp";
  if (tmpdir[0] == '/') return tmpdir;
  return session.start_directory + "/" + tmpdir;
}

}  // namespace

bool SettleTrustedKeys(Session& session) {
  std::optional<std::string> variable = session.environment.INSTALL_MEDIUM_KEYRING;
  if (variable && !variable->empty() && (*variable)[0] != '/')
    variable = session.start_directory + "/" + *variable;
  Keyrings keyrings = TrustedKeyrings(variable, kTrustedKeysDirectory);
  std::string error = keyrings.error;
  if (error.empty() && !keyrings.files.empty()) {
    session.gpgv = FindGpgv();
    if (session.gpgv.empty()) {
      error = "trusted keys are configured (" + keyrings.files.front() +
              "), but gpgv, which checks signatures with them, is not there:";
      for (std::string_view path : kGpgvPaths) error += " " + std::string(path);
    }
  }
  if (!error.empty()) {
    session.console.Flush();
    session.console.err() << "install: " << error << '\n';
    return false;
  }
  session.keyrings = std::move(keyrings.files);
  return true;
}

std::unique_ptr<WorkingFiles> MakeWorkingFiles(Session& session) {
  std::string error;
  std::unique_ptr<WorkingFiles> files = WorkingFiles::Create(TemporaryDirectory(session), &error);
  if (!files) {
    session.console.Flush();
    session.console.err() << "install: " << error << '\n';
    return nullptr;
  }
  if (!session.keyrings.empty())
    for (std::string_view leaf : kSignatureWorkingFiles) files->Add(leaf);
  return files;
}

int RunWithWorkingFiles(Session& session, const WorkingFiles& files,
                        const std::function<void()>& body, const RunFrame& frame) {
  session.files = &files;
  extra_signal_cleanup = frame.signal_cleanup;
  ArmSignalCleanup(RemoveWorkingFiles);
  int status = 0;
  try {
    body();
  } catch (const ExitRequest& request) {
    status = request.status;
  } catch (...) {
    // Whatever ends the run, the working files go with it.
    files.RemoveAll();
    DisarmSignalCleanup();
    throw;
  }
  files.RemoveAll();
  if (status != 0 && frame.on_failure) frame.on_failure();
  try {
    // Dropped when standard output has failed: the run ends all the same.
    if (frame.say_exiting()) {
      session.console << '\n';
      session.console.nprintf(MessageId::kExiting);
    }
    session.console.Flush();
  } catch (const ExitRequest& request) {
    status = request.status;
  }
  DisarmSignalCleanup();
  extra_signal_cleanup = nullptr;
  UnloadMessages(session.console);
  return status;
}

}  // namespace installer
