#include "dialogue/operation_dispatch.h"

#include "console/console.h"
#include "console/exit.h"
#include "console/file_failure.h"
#include "operations/loading.h"
#include "operations/removal.h"
#include "operations/verification.h"
#include "system/system_query.h"
#include "system/working_files.h"

namespace installer {

void DispatchOperation(Session& session, const Dispatched& what) {
  Console& console = session.console;
  if (!session.system.ChangeDirectory(what.install_directory)) {
    ExitOnFileError(console, what.install_directory);
  }
  const std::string& selection = session.files->PAK();
  console << '\n';
  switch (session.mode) {
    case kLoad:
      console.nprintf(MessageId::kLoading);
      // How far the load has come is shown on a terminal, unless the names
      // are listed.
      RunTAR(console, session.runner, what.distribution, what.toc_path, selection,
             what.name_variant_index, what.list, !what.list && session.system.ErrorIsTerminal());
      console << '\n';
      break;
    case kVerify:
      console.nprintf(MessageId::kVerifyingPackages);
      RunVER(console, what.distribution, what.toc_path, selection);
      break;
    default:
      console.nprintf(MessageId::kRemoving);
      RunREM(console, session.runner, selection, what.list);
      break;
  }
  if (!session.system.ChangeDirectory(session.start_directory)) {
    // The run is over either way; the start directory is only restored.
  }
  exite(0);
}

}  // namespace installer
