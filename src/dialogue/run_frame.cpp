#include "dialogue/run_frame.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "console/console.h"
#include "console/exit.h"
#include "console/translation.h"
#include "dialogue/run_settings.h"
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

}  // namespace

bool SettleTrustedKeys(Session& session) {
  TrustedKeys keys = FindTrustedKeys(session.environment, session.start_directory);
  if (!keys.error.empty()) {
    session.console.Flush();
    session.console.err() << "install: " << keys.error << '\n';
    return false;
  }
  session.keyrings = std::move(keys.keyrings);
  session.gpgv = std::move(keys.gpgv);
  return true;
}

std::unique_ptr<WorkingFiles> MakeWorkingFiles(Session& session) {
  std::string error;
  std::unique_ptr<WorkingFiles> files = WorkingFiles::Create(
      TemporaryDirectory(session.environment, session.start_directory), &error);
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
  } catch (const std::bad_alloc&) {
    // Memory ran out (a limit on the address space): what held it is
    // released by now, and the run ends as after any failure.
    session.console.err() << "install: " << std::strerror(ENOMEM) << '\n';
    status = 1;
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
