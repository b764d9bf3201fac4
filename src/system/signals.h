#pragma once
// Interrupt, hang-up, termination, quit and a broken pipe: while the
// dialogue waits, such a signal runs the armed clean-up (the working files
// go) and ends the process with 128 + the signal number. While a child
// process runs, the signal is held until the child has ended, so the caller
// can report what the child did.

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
// Runs the armed clean-up and ends the process with 128 + `signal_number`.
[[noreturn]] void DieOfSignal(int signal_number);

}  // namespace installer
