#pragma once
// Interrupt, hang-up and termination signals that arrived while a child
// process ran are held until it has ended (system/signals.h), so that what
// the child did can be reported first.

namespace installer {

class Console;

// Once the child's outcome is reported: a signal held during the last child
// ends the run as it would have without the child (working files deleted,
// status 128 + the signal number), after flushing the console. Returns when
// no signal was held.
void HonourHeldSignal(Console& console);

}  // namespace installer
