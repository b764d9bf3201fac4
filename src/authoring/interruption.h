#pragma once
// An interrupt, hang-up or termination signal stops mkmedium cleanly: the
// signal is recorded and the child process running (tar, gzip, xorriso,
// each in a process group of its own) is ended at once; the writing stops
// at the next point that asks, and Interrupted unwinds it, so that every
// hidden directory is removed and the output directory stays as it was.

#include <stdexcept>
#include <string>
#include <vector>

#include "system/command_runner.h"

namespace installer::authoring {

// Thrown where the writing stops for a signal.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(int signal_number)
      : std::runtime_error("interrupted"), signal_number_(signal_number) {}
  int signal_number() const { return signal_number_; }

 private:
  int signal_number_;
};

// Installs the handlers of SIGINT, SIGTERM and SIGHUP, except for a signal
// the process was started ignoring.
void ArmInterruption();
// The signal that arrived since, or 0.
int InterruptingSignal();
// Throws Interrupted when a signal has arrived.
void ThrowIfInterrupted();

// Holds the three signals back while it lives (a signal arriving then is
// recorded when it ends): what it guards is done whole or not at all.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

// Runs commands as PosixCommandRunner does, in a process group of their
// own that a signal ends: every child started while others run joins
// theirs. Throws Interrupted before a command would start after a signal,
// and after a child run to its end (RunProgram) has been waited for;
// WaitProgram returns the wait status, leaving the caller to ask.
// StartProgram takes an absolute program path and the error output as it
// is (error_output -1).
class InterruptibleRunner : public CommandRunner {
 public:
  int RunShell(const std::string& command) override;
  int RunProgram(const std::vector<std::string>& argv) override;
  int RunProgramIn(int directory, const std::vector<std::string>& argv) override;
  int StartProgram(const std::vector<std::string>& argv, int input, int output,
                   int error_output = -1) override;
  int WaitProgram(int pid) override;
};

}  // namespace installer::authoring
