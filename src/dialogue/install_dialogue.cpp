#include "dialogue/install_dialogue.h"

#include "dialogue/dialogue.h"

namespace installer {

void RunInstallDialogue(Session& session) {
  Dialogue dialogue(session);
  State state = State::kStart;
  // Every state and where it may go:
  //   start                -> mount point
  //   mount point          -> itself, install directory (quit ends the run)
  //   install directory    -> mount point, create, itself, check
  //   create               -> install directory, check, itself
  //   check                -> install directory, module loop
  //   module loop          -> summary, install directory (step back from 1)
  //   summary              -> confirmation (unreadable files end the run)
  //   confirmation (again) -> module loop, space check (load), listing, itself
  //   space check          -> listing, load anyway
  //   load anyway          -> listing, restart, itself
  //   restart              -> install directory, itself (no ends the run)
  //   listing (again)      -> dispatch, module loop, itself
  //   dispatch             -> the end of the run
  for (;;) {
    switch (state) {
      case State::kStart:
        state = dialogue.Start();
        break;
      case State::kMountPoint:
        state = dialogue.MountPoint();
        break;
      case State::kInstallDirectory:
        state = dialogue.InstallDirectory();
        break;
      case State::kCreate:
        state = dialogue.Create();
        break;
      case State::kCheckInstallDirectory:
        state = dialogue.CheckInstallDirectory();
        break;
      case State::kModuleLoop:
        state = dialogue.ModuleLoop();
        break;
      case State::kSummary:
        state = dialogue.Summary();
        break;
      case State::kConfirmation:
        state = dialogue.Confirmation(true);
        break;
      case State::kConfirmationAgain:
        state = dialogue.Confirmation(false);
        break;
      case State::kSpaceCheck:
        state = dialogue.SpaceCheck();
        break;
      case State::kLoadAnyway:
        state = dialogue.LoadAnyway();
        break;
      case State::kRestart:
        state = dialogue.Restart();
        break;
      case State::kListing:
        state = dialogue.Listing(true);
        break;
      case State::kListingAgain:
        state = dialogue.Listing(false);
        break;
      case State::kDispatch:
        dialogue.Dispatch();
    }
  }
}

}  // namespace installer
