#include "dialogue/install_dialogue.h"

#include "dialogue/exit.h"
#include "dialogue/session.h"
#include "messages/console.h"

namespace installer {

void RunInstallDialogue(Session& session) {
  Console& console = session.console;
  console << '\n';
  console.nprintf(4);
  exite(0);
}

}  // namespace installer
