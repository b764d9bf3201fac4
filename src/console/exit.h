#pragma once
// The orderly exit. Once the working files exist, every end of the run goes
// through `exite`: it unwinds to the one place that deletes the working
// files, prints "Exiting..." and returns the status to the process.

namespace installer {

struct ExitRequest {
  int status;
};

// Ends the run with `status` through the orderly exit. Does not return.
[[noreturn]] void exite(int status);

}  // namespace installer
