// The commit of a load, from outside: one load or removal at a time per
// install directory, a load killed at chosen steps of its commit and then
// undone by `install --recover` (or by the next load), a directory swapped
// for a link between the plan and the commit, staging-like names that are
// not the installer's own, and an undo that cannot restore a path.
//
// The load is stopped where the test wants it through the installer's test
// seams (INSTALL_TEST_PAUSE_BEFORE_COMMIT, INSTALL_TEST_KILL_AT_STEP).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

class CommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.MakeDir("tmp");
    ASSERT_EQ(Shell("cp -R \"$SAMPLE\"/. medium").status, 0);
  }

  // `script` in the scratch directory; $INSTALL is the installer, $LOAD a
  // load of the sample medium's defaults into inst.
  ProgramRun Shell(const std::string& script, std::map<std::string, std::string> more = {}) {
    ProgramCall call;
    call.program = "/bin/sh";
    call.arguments = {"-c", "LOAD=\"$INSTALL -load --medium $PWD/medium --install-dir $PWD/inst\"\n" +
                                script};
    call.directory = dir.path();
    call.environment = {{"SAMPLE", SAMPLE_MEDIUM_DIR},
                        {"INSTALL", INSTALL_BINARY},
                        {"TMPDIR", dir / "tmp"}};
    for (auto& [name, value] : more) call.environment[name] = value;
    return RunProgram(call);
  }

  // Everything below inst that the installer's operations see: each
  // path's kind, mode, owner, size, modification time, inode and link
  // target, and each file's contents.
  std::string Snapshot() {
    const ProgramRun run = Shell(
        "cd inst && find . -mindepth 1 -path ./.plx-installer -prune -o "
        "-printf '%p %y %m %U %s %T@ %i %l\\n' | sort && "
        "find . -path ./.plx-installer -prune -o -type f -exec md5sum {} + | sort");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  // The old tree: the sample's defaults, then changed by hand.
  void LoadOldTree() {
    const ProgramRun run = Shell(
        "$LOAD >/dev/null && echo local > inst/tools/edit && echo mine > inst/tools/mine && "
        "chmod 700 inst/doc && rm inst/doc/README && ln -s elsewhere inst/doc/README");
    ASSERT_EQ(run.status, 0) << run.err;
  }

  ScratchDir dir;
};

TEST_F(CommitTest, AKilledLoadIsUndoneByRecoverExactly) {
  LoadOldTree();
  const std::string before = Snapshot();
  // Steps of this commit: the members replaced and moved, then the
  // directories' attributes (step 5), each a point to be killed at.
  for (const char* step : {"0", "1", "3", "5"}) {
    SCOPED_TRACE(step);
    const ProgramRun killed =
        Shell("exec $LOAD >/dev/null", {{"INSTALL_TEST_KILL_AT_STEP", step}});
    ASSERT_EQ(killed.status, 128 + 9) << killed.err;
    EXPECT_TRUE(dir.Exists("inst/.plx-installer/journal"));

    // Verification says so and plays nothing back.
    const ProgramRun verify =
        Shell("exec $INSTALL -verify --medium $PWD/medium --install-dir $PWD/inst");
    EXPECT_NE(verify.err.find("an interrupted load awaits recovery"), std::string::npos)
        << verify.err;
    EXPECT_TRUE(dir.Exists("inst/.plx-installer/journal"));

    const ProgramRun recover = Shell("exec $INSTALL --recover --install-dir $PWD/inst");
    EXPECT_EQ(recover.status, 0) << recover.err;
    EXPECT_NE(recover.err.find("the interrupted load is undone"), std::string::npos)
        << recover.err;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(dir.Exists("inst/.plx-installer"));
    for (const std::string& entry : dir.List("inst"))
      EXPECT_FALSE(entry.starts_with(".plx-")) << entry;
  }
}

TEST_F(CommitTest, TheNextLoadUndoesAKilledOneFirst) {
  LoadOldTree();
  const ProgramRun killed = Shell("exec $LOAD >/dev/null", {{"INSTALL_TEST_KILL_AT_STEP", "2"}});
  ASSERT_EQ(killed.status, 128 + 9);
  const ProgramRun load = Shell("exec $LOAD");
  EXPECT_EQ(load.status, 0) << load.err;
  EXPECT_NE(load.err.find("a load was interrupted there"), std::string::npos) << load.err;
  EXPECT_NE(dir.Read("inst/tools/edit"), "local\n");
  EXPECT_EQ(dir.Read("inst/tools/mine"), "mine\n");
  EXPECT_FALSE(dir.Exists("inst/.plx-installer"));
}

TEST_F(CommitTest, AJournalOfAnUnknownVersionChangesNothing) {
  LoadOldTree();
  const std::string before = Snapshot();
  dir.Write("inst/.plx-installer/journal", "plx-install-journal 99\nend\n");
  ASSERT_EQ(Shell("chmod 700 inst/.plx-installer").status, 0);
  for (const char* command : {"exec $INSTALL --recover --install-dir $PWD/inst", "exec $LOAD"}) {
    const ProgramRun run = Shell(command);
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.err.find(".plx-installer/journal: a journal of a version this installer "
                           "does not know"),
              std::string::npos)
        << run.err;
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(CommitTest, OneLoadAtATime) {
  // Load A holds the lock, paused before its commit; B will not wait; C
  // waits, says so once, and loads when A is done.
  const ProgramRun run = Shell(
      "mkdir inst\n"
      "INSTALL_TEST_PAUSE_BEFORE_COMMIT=$PWD/pause $LOAD >a.out 2>a.err & A=$!\n"
      "while [ ! -e pause ]; do sleep 0.02; done\n"
      "$LOAD --no-wait >b.out 2>b.err; echo $? >b.status\n"
      "$LOAD >c.out 2>c.err & C=$!\n"
      "while ! grep -q waiting c.err; do sleep 0.02; done\n"
      "rm pause\n"
      "wait $A; echo $? >a.status; wait $C; echo $? >c.status\n"
      "echo $A >a.pid\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.Read("a.status"), "0\n") << dir.Read("a.err");
  EXPECT_EQ(dir.Read("b.status"), "1\n");
  // It ends before its operation begins.
  EXPECT_EQ(dir.Read("b.out").find("Loading"), std::string::npos) << dir.Read("b.out");
  std::string pid = dir.Read("a.pid");
  pid.pop_back();
  EXPECT_NE(dir.Read("b.err").find("(process " + pid + ") holds " + dir.path() +
                                   "/inst/.plx-installer/lock"),
            std::string::npos)
      << dir.Read("b.err");
  EXPECT_EQ(dir.Read("c.status"), "0\n") << dir.Read("c.err");
  EXPECT_EQ(dir.Read("c.err"), "install: another load, removal or recovery (process " + pid +
                                   ") holds " + dir.path() +
                                   "/inst/.plx-installer/lock; waiting for it to end\n");
  EXPECT_EQ(dir.Read("a.out"), dir.Read("c.out"));
  EXPECT_EQ(dir.List("inst"),
            (std::vector<std::string>{"doc/", "doc/README", "doc/man/", "doc/man/install.1",
                                      "tools/", "tools/edit", "tools/edit.hlp", "tools/view"}));
}

TEST_F(CommitTest, ASignalOnceTheCommitBeganWaitsForTheLoadToComplete) {
  const ProgramRun run = Shell(
      "INSTALL_TEST_PAUSE_BEFORE_COMMIT=$PWD/pause $LOAD >a.out 2>a.err & A=$!\n"
      "while [ ! -e pause ]; do sleep 0.02; done\n"
      "kill -TERM $A; sleep 0.2; rm pause\n"
      "wait $A; echo $? >a.status\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.Read("a.status"), "143\n");
  EXPECT_EQ(dir.Read("a.err"), "install: the load was complete when a signal ended the run\n");
  EXPECT_EQ(dir.List("inst"),
            (std::vector<std::string>{"doc/", "doc/README", "doc/man/", "doc/man/install.1",
                                      "tools/", "tools/edit", "tools/edit.hlp", "tools/view"}));
  EXPECT_TRUE(dir.List("tmp").empty()) << "working files left behind";
}

TEST_F(CommitTest, ADirectorySwappedForALinkAfterThePlanFailsTheLoadUndone) {
  LoadOldTree();
  ASSERT_EQ(Shell("mkdir outside && echo kept > outside/edit").status, 0);
  const ProgramRun run = Shell(
      "INSTALL_TEST_PAUSE_BEFORE_COMMIT=$PWD/pause $LOAD >a.out 2>a.err & A=$!\n"
      "while [ ! -e pause ]; do sleep 0.02; done\n"
      "mv inst/tools tools.moved && ln -s ../outside inst/tools && rm pause\n"
      "wait $A; echo $? >a.status\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.Read("a.status"), "1\n");
  EXPECT_NE(dir.Read("a.err").find("tools is not the directory the plan saw"), std::string::npos)
      << dir.Read("a.err");
  EXPECT_EQ(dir.List("outside"), std::vector<std::string>{"edit"});
  EXPECT_EQ(dir.Read("outside/edit"), "kept\n");
  EXPECT_EQ(dir.Read("tools.moved/edit"), "local\n");
  EXPECT_FALSE(dir.Exists("inst/.plx-installer"));
}

TEST_F(CommitTest, StagingLikeNamesThatAreNotTheInstallersOwnStay) {
  const ProgramRun run = Shell(
      "mkdir -p inst/.plx-load-notes inst/.plx-load-0badf00d && echo note > "
      "inst/.plx-load-notes/n && echo x > inst/.plx-load-0badf00d/x && "
      "chown -R nobody inst/.plx-load-notes inst/.plx-load-0badf00d && $LOAD >/dev/null");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.Read("inst/.plx-load-notes/n"), "note\n");
  EXPECT_EQ(dir.Read("inst/.plx-load-0badf00d/x"), "x\n");
}

TEST_F(CommitTest, AnInstallerDirectoryOthersMayWriteIsNotTrusted) {
  const ProgramRun run = Shell("mkdir -p inst/.plx-installer && chmod 777 inst/.plx-installer && "
                               "exec $LOAD");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("inst/.plx-installer: writable by others than its owner: not trusted"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(dir.List("inst"), std::vector<std::string>{".plx-installer/"});
}

TEST_F(CommitTest, AnUndoThatCannotRestoreAPathNamesItAndKeepsTheJournal) {
  LoadOldTree();
  // Killed after its first step, which replaced tools/edit; the original
  // parked for it is then taken away.
  const ProgramRun killed = Shell("exec $LOAD >/dev/null", {{"INSTALL_TEST_KILL_AT_STEP", "1"}});
  ASSERT_EQ(killed.status, 128 + 9);
  ASSERT_EQ(Shell("rm -rf inst/.plx-installer/parked/s0").status, 0);
  const ProgramRun recover = Shell("exec $INSTALL --recover --install-dir $PWD/inst");
  EXPECT_EQ(recover.status, 1);
  EXPECT_NE(recover.err.find(dir.path() + "/inst/"), std::string::npos) << recover.err;
  EXPECT_NE(recover.err.find(": not restored: "), std::string::npos) << recover.err;
  EXPECT_TRUE(dir.Exists("inst/.plx-installer/journal"));
}

}  // namespace
