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
// it runs and is held, as the real runner holds it (an extraction holds
// signals while its programs run).
class InterruptedChild : public PosixCommandRunner {
 public:
  int StartProgram(const std::vector<std::string>& argv, int input, int output,
                   int error_output) override {
    raise(SIGINT);
    return PosixCommandRunner::StartProgram(argv, input, output, error_output);
  }
  // The extractor of a load: terminated while it runs.
  int StartProgramIn(int directory, bool c_locale, const std::vector<std::string>& argv, int input,
                     int output, int error_output) override {
    raise(SIGTERM);
    return PosixCommandRunner::StartProgramIn(directory, c_locale, argv, input, output,
                                              error_output);
  }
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
// without the child: the armed working files go, the status is 128 + the
// signal. A load ends at once, its extractor ended, nothing of it left.
TEST(HeldSignalDeathTest, SignalHeldDuringAChildEndsTheOperationAfterIt) {
  ScratchDir scratch;
  scratch.Write("pak", TocEntry(1, 'D', 'O', "Tools", "02", 0, "tools"));
  scratch.MakeDir("medium");
  scratch.MakeDir("staging/tools");
  ASSERT_EQ(
      system(("/bin/tar cf " + scratch / "medium/02.tar" + " -C " + scratch / "staging" + " tools")
                 .c_str()),
      0);
  scratch.Write("working", "");
  const auto operation = [&](bool load) {
    g_working = scratch / "working";
    ArmSignalCleanup(RemoveWorking);
    InterruptedChild runner;
    TestConsole t;
    operations_test::InDirectory in(scratch.path());
    scratch.MakeDir("tools");
    if (load)
      RunTAR(t.console, runner, scratch / "medium", scratch / "pak", scratch / "pak", 0, false);
    else
      RunREM(t.console, runner, scratch / "pak", false);
    std::exit(0);  // not reached
  };
  EXPECT_EXIT(operation(true), ::testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_EQ(scratch.List("tools"), std::vector<std::string>{});
  EXPECT_EXIT(operation(false), ::testing::ExitedWithCode(128 + SIGINT), "");
  EXPECT_FALSE(scratch.Exists("working"));
}

}  // namespace
}  // namespace installer
