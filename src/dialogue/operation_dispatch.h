#pragma once
// The operation of the mode on a settled selection: what the dialogue does
// after its listing question, and an unattended run after its checks.

#include <string>

#include "dialogue/session.h"

namespace installer {

struct Dispatched {
  std::string distribution;  // absolute
  std::string toc_path;      // a name in the distribution directory, or absolute
  int name_variant_index = 0;
  std::string install_directory;  // absolute
  bool list = false;
  // The status a verification ends with when it reports a path missing
  // (the dialogue's: 0, as after every report).
  int missing_status = 0;
  // Whether a load or removal waits for another run that holds the install
  // directory's lock, or ends with status 1.
  bool wait = true;
};

// Changes into the install directory, prints the operation's message and
// runs it on the selection file, then ends the run through exite(0) (or
// with `missing_status`), unless the operation ends it earlier. A load or
// removal first takes the lock of the installer's own directory there and
// plays back the journal of an interrupted load; verification only says
// that one awaits recovery.
[[noreturn]] void DispatchOperation(Session& session, const Dispatched& what);

}  // namespace installer
