#include "dialogue/operation_dispatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "console/console.h"
#include "console/exit.h"
#include "console/file_failure.h"
#include "operations/installer_directory.h"
#include "operations/loading.h"
#include "operations/recovery.h"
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
  const int install_fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (install_fd < 0) ExitOnFileError(console, what.install_directory);
  struct CloseInstall {
    int fd;
    ~CloseInstall() { ::close(fd); }
  } close_install{install_fd};
  std::unique_ptr<InstallerDirectory> own;
  if (session.mode == kVerify) {
    if (InterruptedLoadAwaits(install_fd)) {
      console.Flush();
      console.err() << "install: " << what.install_directory
                    << ": an interrupted load awaits recovery (install --recover --install-dir "
                    << what.install_directory << "); the paths are verified as they stand\n";
    }
  } else {
    own = TakeInstallDirectory(console, install_fd, what.install_directory, what.wait);
  }
  console << '\n';
  int status = 0;
  switch (session.mode) {
    case kLoad: {
      console.nprintf(MessageId::kLoading);
      // How far the load has come is shown on a terminal that can redraw a
      // line, unless the names are listed. A terminal that says it is dumb
      // (TERM=dumb: an editor's shell buffer, a plain serial console) gets
      // none; one that says nothing (TERM unset) gets it, since the line
      // takes only a carriage return and blanks, which every terminal
      // knows.
      const bool redraws = session.environment.TERM.value_or("") != "dumb";
      RunTAR(console, session.runner, what.distribution, what.toc_path, selection,
             what.name_variant_index, what.list,
             !what.list && redraws && session.system.ErrorIsTerminal(), own.get());
      console << '\n';
      break;
    }
    case kVerify:
      console.nprintf(MessageId::kVerifyingPackages);
      if (RunVER(console, what.distribution, what.toc_path, selection) != 0)
        status = what.missing_status;
      break;
    default:
      console.nprintf(MessageId::kRemoving);
      RunREM(console, session.runner, selection, what.list);
      break;
  }
  if (!session.system.ChangeDirectory(session.start_directory)) {
    // The run is over either way; the start directory is only restored.
  }
  exite(status);
}

}  // namespace installer
