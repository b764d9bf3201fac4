#pragma once
// Interrupt, hang-up, termination, quit and a broken pipe: while the
// dialogue waits, such a signal runs the armed clean-up (the working files
// go) and ends the process with 128 + the signal number. While a child
// process runs, the signal is held until the child has ended, so the caller
// can report what the child did; that report and the end that follows get
// a second at most. The processor time limit (SIGXCPU) ends the run the
// same way, as a failure: the reason on the error stream, status 1.

#include <string_view>

namespace installer {

// Arms the handlers. `cleanup` must be safe to call from a signal handler.
void ArmSignalCleanup(void (*cleanup)());
// Restores the default dispositions.
void DisarmSignalCleanup();

// Marks a child process as running: signals are held while it is.
// BeginChild blocks the signals, and ends the process at once (as an
// unheld signal would) when one is already waiting, so no command starts
// after it; EndChild unblocks them. The child itself calls InChild before
// it runs the command.
void BeginChild();
// Unblocks the signals in the parent after a fork (InChild does so in the
// child).
void ParentAfterFork();
void InChild();
void EndChild();
// Holds the signals as BeginChild does, without blocking them: a signal
// that arrives is noted (PendingSignal) and interrupts the system call the
// caller waits in, for work that watches for signals itself between its
// steps. EndChild ends the hold.
void WatchSignals();
// Forgets a signal noted while held.
void ForgetPendingSignal();
// Blocks the signals in the calling thread for good, so that they reach the
// main thread: for threads that work beside it.
void BlockSignalsInThisThread();
// The signal held during the last child, or 0.
int PendingSignal();
// Runs the armed clean-up and ends the process with 128 + `signal_number`
// (1 for SIGXCPU, its reason said), after writing the notice set by SetSignalNotice, if any, on the
// error stream (dropped when it has no room).
[[noreturn]] void DieOfSignal(int signal_number);

// The run is ending by `signal_number`: what it still does (a report, a
// flush of the console) must not hold the end. From here any further
// signal ends the run at once as `signal_number` does, and so does the
// passing of a second. Called again, it changes nothing.
// EndChild starts the ending so for a signal held during the child.
void StartEnding(int signal_number);

// A line (at most 256 bytes, newline included) that DieOfSignal writes on
// the error stream from here on, until DisarmSignalCleanup: what a signal
// that ends the run leaves behind, such as a load already complete.
void SetSignalNotice(std::string_view text);

// A write beyond the file size limit fails with EFBIG, and is reported as
// any write error, instead of killing the process: called once at the
// start. Child processes inherit the disposition, so that they too name
// the file they could not write.
void IgnoreFileSizeLimitSignal();

}  // namespace installer
