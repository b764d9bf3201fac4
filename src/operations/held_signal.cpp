/*
 * Ends the run by a signal that was noted earlier, flushing the console before the process dies of
 * it. Work that must clean up first can ask for the ending signal through SignalEndingWork
 * instead, which clears a pending signal of another kind.
 */
#include "operations/held_signal.h"

#include <signal.h>

#include "console/console.h"
#include "console/exit.h"
#include "system/signals.h"

namespace installer {

void HonourHeldSignal(Console& console) {
  const int signal_number = PendingSignal();
  if (signal_number == 0) return;
  EndBySignal(console, signal_number);
}

void EndBySignal(Console& console, int signal_number) {
  StartEnding(signal_number);
  try {
    console.Flush();
  } catch (const ExitRequest&) {
    // Output that cannot be written was said so; the signal ends the run.
  }
  DieOfSignal(signal_number);
}

int SignalEndingWork() {
  const int signal_number = PendingSignal();
  if (signal_number == SIGINT || signal_number == SIGTERM || signal_number == SIGHUP ||
      signal_number == SIGQUIT || signal_number == SIGXCPU)
    return signal_number;
  if (signal_number != 0) ForgetPendingSignal();
  return 0;
}

}  // namespace installer
