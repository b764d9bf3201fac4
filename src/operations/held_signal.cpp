#include "operations/held_signal.h"

#include "console/console.h"
#include "system/signals.h"

namespace installer {

void HonourHeldSignal(Console& console) {
  const int signal_number = PendingSignal();
  if (signal_number == 0) return;
  console.Flush();
  DieOfSignal(signal_number);
}

}  // namespace installer
