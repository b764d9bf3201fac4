#include "operations/held_signal.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "doubles/test_console.h"
#include "operations/loading.h"
#include "operations/removal.h"
#include "support/scratch.h"
#include "support/toc_builder.h"
#include "system/signals.h"
#include "unit/operations/operations_fixture.h"

namespace installer {
namespace {

using testing_support::ScratchDir;
using testing_support::TestConsole;
using testing_support::TocEntry;

// A child that succeeds while the user interrupts: the signal arrives while
// it runs and is held, as the real runner holds it.
class InterruptedChild : public CommandRunner {
 public:
  int RunShell(const std::string&) override { return Interrupted(0); }
  int RunProgram(const std::vector<std::string>&) override { return Interrupted(0); }
  int RunProgramIn(int, const std::vector<std::string>&) override { return Interrupted(0); }

 private:
  static int Interrupted(int status) {
    BeginChild();
    raise(SIGINT);
    EndChild();
    return status;
  }
};

// The file the armed clean-up deletes.
std::string g_working;
void RemoveWorking() { unlink(g_working.c_str()); }

// After the child's outcome, the held signal ends the run as it would have
// without the child: the armed working files go, the status is 128 + 2.
TEST(HeldSignalDeathTest, SignalHeldDuringAChildEndsTheOperationAfterIt) {
  ScratchDir scratch;
  scratch.Write("pak", TocEntry(1, 'D', 'O', "Tools", "02", 0, "tools"));
  scratch.Write("working", "");
  const auto operation = [&](bool load) {
    g_working = scratch / "working";
    ArmSignalCleanup(RemoveWorking);
    InterruptedChild runner;
    TestConsole t;
    operations_test::InDirectory in(scratch.path());
    scratch.MakeDir("tools");
    if (load)
      RunTAR(t.console, runner, scratch.path(), scratch / "pak", scratch.path(), 0, false);
    else
      RunREM(t.console, runner, scratch / "pak", false);
    std::exit(0);  // not reached
  };
  EXPECT_EXIT(operation(true), ::testing::ExitedWithCode(128 + SIGINT), "");
  EXPECT_EXIT(operation(false), ::testing::ExitedWithCode(128 + SIGINT), "");
  EXPECT_FALSE(scratch.Exists("working"));
}

}  // namespace
}  // namespace installer
