#pragma once
// What every run of the installer settles before its work, and the orderly
// exit it ends with once its working files exist: the dialogue's and the
// unattended runs' alike.

#include <functional>
#include <memory>
#include <string>

#include "dialogue/session.h"

namespace installer {

class WorkingFiles;

// The trusted keys and gpgv into the session; false after saying on the
// error stream why they cannot be used.
bool SettleTrustedKeys(Session& session);

// Makes the run's working files under the temporary directory (TMPDIR,
// taken from the start directory when relative; "/tmp" when unset or
// empty), with those of the signature check when keys are configured.
// Null after saying on the error stream why they cannot be made.
std::unique_ptr<WorkingFiles> MakeWorkingFiles(Session& session);

struct RunFrame {
  // Run by a signal that ends the run, besides deleting the working files;
  // must be safe in a signal handler. May be null.
  void (*signal_cleanup)() = nullptr;
  // Run when the body ends through exite with a status other than 0.
  std::function<void()> on_failure;
  // Whether "Exiting..." is printed at the end; read when the run ends.
  std::function<bool()> say_exiting = [] { return true; };
};

// Runs `body`, which ends through exite, with `files` as the session's
// working files, and carries out the orderly exit: the working files go,
// "Exiting..." is printed, the translation is released. Returns the exit
// status.
int RunWithWorkingFiles(Session& session, const WorkingFiles& files,
                        const std::function<void()>& body, const RunFrame& frame = {});

}  // namespace installer
