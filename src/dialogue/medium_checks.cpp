#include "dialogue/medium_checks.h"

#include "console/console.h"
#include "console/exit.h"
#include "operations/list_signature.h"
#include "operations/medium_checksums.h"

namespace installer {

void CheckMediumOrExit(Session& session, const std::string& distribution,
                       const std::string& toc_path, int name_variant_index) {
  // With trusted keys, the medium is read only when one of them signed its
  // checksum list; the list checked is the one used from here on.
  if (!session.keyrings.empty()) {
    session.console.Flush();
    if (const std::string problem =
            CheckListSignature(session.runner, *session.files, session.gpgv, session.keyrings,
                               distribution, name_variant_index);
        !problem.empty()) {
      session.console.err() << problem << '\n';
      exite(1);
    }
  }
  // A table of contents that the medium's checksum list names must be the
  // one listed, whatever the mode.
  if (!session.toc_argument) {
    if (const std::string problem =
            CheckTableOfContents(distribution, toc_path, name_variant_index);
        !problem.empty()) {
      session.console.Flush();
      session.console.err() << problem << '\n';
      exite(1);
    }
  }
}

}  // namespace installer
