// The real runner and the signals that end a run.
#include "system/command_runner.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/scratch.h"
#include "system/signals.h"

namespace installer {
namespace {

using testing_support::ScratchDir;

std::string g_armed;
void RemoveArmed() { unlink(g_armed.c_str()); }

// `signals`, the SigBlk and SigIgn lines of a child's /proc status, shows
// none of the signals the installer handles blocked or ignored.
void ExpectDefaultSignals(const std::string& signals) {
  unsigned long long ours = 0;
  for (int s : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGXCPU}) ours |= 1ULL << (s - 1);
  for (const char* name : {"SigBlk:", "SigIgn:"}) {
    const std::size_t at = signals.find(name);
    ASSERT_NE(at, std::string::npos) << signals;
    const unsigned long long mask = std::stoull(signals.substr(at + 8, 16), nullptr, 16);
    EXPECT_EQ(mask & ours, 0u) << name << " " << signals;
  }
}

// A termination that arrives just before a command would start (here it
// waits, blocked, as it would between the check and the fork) ends the run
// there: the command never runs, the armed files go, the status is 128 + 15.
TEST(CommandRunnerDeathTest, ASignalWaitingBeforeTheCommandStopsTheRunBeforeIt) {
  ScratchDir scratch;
  scratch.Write("working", "");
  const auto run = [&] {
    g_armed = scratch / "working";
    ArmSignalCleanup(RemoveArmed);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    raise(SIGTERM);
    PosixCommandRunner runner;
    runner.RunProgram({"/bin/touch", scratch / "ran"});
    std::exit(0);  // not reached
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_FALSE(scratch.Exists("ran")) << "the command ran";
  EXPECT_FALSE(scratch.Exists("working")) << "the armed file was left";
}

// The command meets the signals as from a shell, not as the installer
// handles them: an ignored or held broken pipe does not reach it.
TEST(CommandRunner, TheCommandStartsWithDefaultSignals) {
  ScratchDir scratch;
  ArmSignalCleanup(RemoveArmed);
  PosixCommandRunner runner;
  const int status = runner.RunShell("grep -E '^(SigBlk|SigIgn|SigCgt)' /proc/self/status > '" +
                                     (scratch / "signals") + "'");
  DisarmSignalCleanup();
  ASSERT_EQ(status, 0);
  ExpectDefaultSignals(scratch.Read("signals"));
}

// A started program runs while the caller goes on: here it waits for a
// file the next command makes (a started program that ran at once would
// give up after five seconds and fail). Its status comes with WaitProgram,
// and so does its default signal state.
TEST(CommandRunner, AStartedProgramRunsBesideTheNext) {
  ScratchDir scratch;
  ArmSignalCleanup(RemoveArmed);
  PosixCommandRunner runner;
  const std::string made = scratch / "made";
  const int waiting = runner.StartProgram(
      {"/bin/sh", "-c",
       "i=0; while [ ! -e '" + made + "' ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done; " +
           "[ -e '" + made + "' ] && grep -E '^(SigBlk|SigIgn)' /proc/self/status > '" +
           (scratch / "signals") + "'"},
      -1, -1);
  const int failing = runner.StartProgram({"/bin/sh", "-c", "exit 3"}, -1, -1);
  ASSERT_GE(waiting, 0);
  ASSERT_GE(failing, 0);
  EXPECT_EQ(runner.RunShell("touch '" + made + "'"), 0);
  EXPECT_EQ(runner.WaitProgram(waiting), 0);
  const int status = runner.WaitProgram(failing);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  DisarmSignalCleanup();
  ExpectDefaultSignals(scratch.Read("signals"));
}

}  // namespace
}  // namespace installer
