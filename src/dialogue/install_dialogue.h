#pragma once
// The installation dialogue: locations, module loop, summary, confirmation,
// space check and dispatch to the operation of the mode.

namespace installer {

struct Session;

// Runs the dialogue to its end. Every end goes through exite.
[[noreturn]] void RunInstallDialogue(Session& session);

}  // namespace installer
