#include "operations/held_signal.h"

#include <signal.h>

#include "console/console.h"
#include "system/signals.h"

namespace installer {

void HonourHeldSignal(Console& console) {
  const int signal_number = PendingSignal();
  if (signal_number == 0) return;
  console.Flush();
  DieOfSignal(signal_number);
}

int SignalEndingWork() {
  const int signal_number = PendingSignal();
  if (signal_number == SIGINT || signal_number == SIGTERM || signal_number == SIGHUP ||
      signal_number == SIGQUIT)
    return signal_number;
  if (signal_number != 0) ForgetPendingSignal();
  return 0;
}

}  // namespace installer
