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

// Ends the run by `signal_number` (working files deleted, status 128 + the
// signal number) after flushing the console; a flush that waits on a full
// output gets a second.
[[noreturn]] void EndBySignal(Console& console, int signal_number);

// For work that watches for signals itself (system/signals.h,
// WatchSignals): the interrupt, hang-up, termination or quit signal noted
// since, or 0. A broken pipe is forgotten: the write that met it sees an
// error of its own.
int SignalEndingWork();

}  // namespace installer
