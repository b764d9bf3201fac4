// Unattended runs: packages chosen by module and package title, no
// question asked. Each run is held against the dialogue given the same
// choices: the same output of the operation, byte for byte, and the same
// install directory afterwards.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::Diff;
using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const std::string kExiting = "\nExiting...\n";

// The sample medium (Base tools [all]: required "Base tools directory",
// "Text editor", "File viewer"; Sample data [none]: "Sample maps", "Coast
// lines"; Documentation [all]: required "Read me first", "Manual pages").
class UnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.MakeDir("tmp");
    ASSERT_EQ(Shell("cp -R \"$SAMPLE\"/. medium").status, 0);
  }

  ProgramRun Shell(const std::string& script) {
    ProgramCall call;
    call.program = "/bin/sh";
    call.arguments = {"-c", script};
    call.directory = dir.path();
    call.environment = {{"SAMPLE", SAMPLE_MEDIUM_DIR}, {"INSTALL", INSTALL_BINARY}};
    return RunProgram(call);
  }

  // The installer with `arguments`, standard input closed.
  ProgramRun Unattended(const std::vector<std::string>& arguments) {
    ProgramCall call;
    call.program = "/bin/sh";
    call.arguments = {"-c", "exec \"$0\" \"$@\" <&-", INSTALL_BINARY};
    call.arguments.insert(call.arguments.end(), arguments.begin(), arguments.end());
    call.directory = dir.path();
    call.environment = {{"TMPDIR", dir / "tmp"}};
    return RunProgram(call);
  }

  // The dialogue in `mode` on the medium with the install directory
  // `install` (which exists), the package answers `answers` (one line per
  // module), confirmed, and `list` at the listing question.
  ProgramRun Dialogue(const std::string& mode, const std::string& install,
                      const std::string& answers, const std::string& list) {
    ProgramCall call;
    call.arguments = {mode};
    call.directory = dir.path();
    call.environment = {{"TMPDIR", dir / "tmp"}};
    call.input = dir / "medium" + "\n" + install + "\n" + answers + "\n" + list + "\n";
    return RunProgram(call);
  }

  // What the dialogue printed from its operation on: the part an
  // unattended run prints.
  static std::string OperationOutput(const std::string& out) {
    for (const char* start :
         {"\nLoading package(s)", "\nVerifying package(s)", "\nRemoving package(s)"}) {
      const std::size_t at = out.find(start);
      if (at != std::string::npos) return out.substr(at);
    }
    return "(no operation in)\n" + out;
  }

  ScratchDir dir;
};

TEST_F(UnattendedTest, LoadTakesTheTitlesNamedAndTheDefaultsOfTheOtherModules) {
  dir.Write("sel",
            "# Base tools: only the viewer.\n"
            "Base tools\tFile viewer\n"
            "\n"
            "Sample data\tSample maps\r\n");
  const ProgramRun run = Unattended({"-load", "--selection", "sel", "--medium", dir / "medium",
                                     "--install-dir=" + dir / "by-title", "--list"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      dir.List("by-title"),
      (std::vector<std::string>{"data/", "data/maps.dat", "data/maps.idx", "doc/", "doc/README",
                                "doc/man/", "doc/man/install.1", "tools/", "tools/view"}));

  // The dialogue given the same choices by number.
  dir.MakeDir("by-number");
  const ProgramRun dialogue = Dialogue("-load", dir / "by-number", "2\n1\n\n", "y");
  ASSERT_EQ(dialogue.status, 0) << dialogue.out << dialogue.err;
  EXPECT_EQ(run.out, OperationOutput(dialogue.out)) << Diff(OperationOutput(dialogue.out), run.out);
  EXPECT_EQ(dir.List("by-title"), dir.List("by-number"));
  EXPECT_TRUE(dir.List("tmp").empty()) << "working files left behind";
}

TEST_F(UnattendedTest, WithoutASelectionEveryModuleTakesItsDefault) {
  const ProgramRun run =
      Unattended({"-load", "--medium", dir / "medium", "--install-dir", dir / "defaults"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  dir.MakeDir("dialogue");
  const ProgramRun dialogue = Dialogue("-load", dir / "dialogue", "\n\n\n", "");
  EXPECT_EQ(run.out, OperationOutput(dialogue.out)) << Diff(OperationOutput(dialogue.out), run.out);
  EXPECT_EQ(dir.List("defaults"), dir.List("dialogue"));
  EXPECT_FALSE(dir.Exists("defaults/data"));
}

TEST_F(UnattendedTest, VerifyAndRemoveByTitleAsTheDialogueDoes) {
  for (const char* tree : {"a", "b"}) {
    const ProgramRun loaded =
        Unattended({"-load", "--medium", dir / "medium", "--install-dir", dir / tree});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
  }
  dir.Write("sel", "Sample data\tCoast lines\nBase tools\tdefault\n");
  const ProgramRun verify = Unattended(
      {"-verify", "--medium", dir / "medium", "--install-dir", dir / "a", "--selection", "sel"});
  EXPECT_EQ(verify.status, 0);
  const ProgramRun verify_dialogue = Dialogue("-verify", dir / "b", "\n2\n\n", "");
  EXPECT_EQ(verify.out, OperationOutput(verify_dialogue.out))
      << Diff(OperationOutput(verify_dialogue.out), verify.out);
  EXPECT_NE(verify.out.find("data/coast.dat"), std::string::npos) << verify.out;

  dir.Write("sel", "Base tools\tText editor\nDocumentation\tnone\nSample data\tnone\n");
  const ProgramRun remove = Unattended({"-remove", "--medium", dir / "medium", "--install-dir",
                                        dir / "a", "--selection=sel", "--list"});
  EXPECT_EQ(remove.status, 0);
  const ProgramRun remove_dialogue = Dialogue("-remove", dir / "b", "1\nn\nn\n", "y");
  EXPECT_EQ(remove.out, OperationOutput(remove_dialogue.out))
      << Diff(OperationOutput(remove_dialogue.out), remove.out);
  EXPECT_EQ(dir.List("a"), dir.List("b"));
  EXPECT_FALSE(dir.Exists("a/tools/edit"));
  EXPECT_TRUE(dir.Exists("a/tools/view"));
}

TEST_F(UnattendedTest, ASelectionThatNamesNothingEndsTheRunBeforeAnything) {
  dir.Write("sel", "Base tools\tall\nSample data\tMaps\nBase tools\tnone\n");
  const ProgramRun run = Unattended(
      {"-load", "--medium", dir / "medium", "--install-dir", dir / "new", "--selection", "sel"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "install: sel:2: module \"Sample data\" has no package \"Maps\"; its packages are: "
            "\"Sample maps\", \"Coast lines\"\n"
            "install: sel:3: module \"Base tools\" is given \"none\" here and \"all\" at line 1; "
            "\"all\" and \"none\" stand alone\n");
  EXPECT_FALSE(dir.Exists("new"));
  EXPECT_TRUE(dir.List("tmp").empty());
}

TEST_F(UnattendedTest, AFailedLoadRemovesTheDirectoryItMade) {
  // The one archive the selection reads is missing.
  ASSERT_EQ(Shell("rm medium/03.tar").status, 0);
  dir.Write("sel", "Base tools\tnone\nSample data\tSample maps\nDocumentation\tnone\n");
  const ProgramRun run = Unattended(
      {"-load", "--medium", dir / "medium", "--install-dir", dir / "new", "--selection", "sel"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\nLoading package(s), Please wait...\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("03.tar"), std::string::npos) << run.err;
  EXPECT_FALSE(dir.Exists("new"));
  // A directory that was there before stays, as empty as it was.
  dir.MakeDir("old");
  EXPECT_EQ(Unattended({"-load", "--medium", dir / "medium", "--install-dir", dir / "old",
                        "--selection", "sel"})
                .status,
            1);
  EXPECT_TRUE(dir.Exists("old"));
  EXPECT_TRUE(dir.List("old").empty());
}

TEST_F(UnattendedTest, StandardInputIsNeverRead) {
  // Standard input that never ends: a read would wait until the test's
  // time is up.
  const ProgramRun run = Shell(
      "mkfifo in && { sleep 30 > in & echo $! > sleeper; } && "
      "\"$INSTALL\" -verify --medium medium --install-dir \"$PWD\" < in; "
      "status=$?; kill $(cat sleeper); exit $status");
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0) << run.err;
  // Every missing file is listed, without "More?".
  EXPECT_EQ(run.out.find("More?"), std::string::npos);
  EXPECT_NE(run.out.find("doc/man/install.1"), std::string::npos) << run.out;
}

TEST_F(UnattendedTest, TheSelectionFromStandardInput) {
  ProgramCall call;
  call.arguments = {"-load",       "--medium", dir / "medium", "--install-dir", dir / "new",
                    "--selection", "-"};
  call.directory = dir.path();
  call.environment = {{"TMPDIR", dir / "tmp"}};
  call.input = "Documentation\tnone\nBase tools\tnone\n";
  const ProgramRun run = RunProgram(call);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(dir.List("new").empty());
  call.input = "Documentation\tall\nDocumentation\tManual\n";
  const ProgramRun wrong = RunProgram(call);
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("install: standard input:2: module \"Documentation\" has no package "
                           "\"Manual\"; its packages are: \"Read me first\", \"Manual pages\""),
            std::string::npos)
      << wrong.err;
}

TEST_F(UnattendedTest, TheOneProductDirectoryBelowTheMediumIsUsed) {
  ASSERT_EQ(Shell("mkdir -p cd/a cd/b && mv medium cd/a/product").status, 0);
  const ProgramRun run = Unattended({"-load", "--medium", "cd", "--install-dir", dir / "new"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(dir.Exists("new/tools/edit"));

  ASSERT_EQ(Shell("cp -R cd/a/product cd/b/product").status, 0);
  const ProgramRun two = Unattended({"-load", "--medium", "cd", "--install-dir", dir / "two"});
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.out, "");
  EXPECT_NE(two.err.find("more than one product directory"), std::string::npos) << two.err;
  EXPECT_NE(two.err.find(dir / "cd/a/product"), std::string::npos) << two.err;
  EXPECT_NE(two.err.find(dir / "cd/b/product"), std::string::npos) << two.err;
  EXPECT_FALSE(dir.Exists("two"));
}

TEST_F(UnattendedTest, MissingInstallDirectoryForVerifyAndRemove) {
  for (const char* mode : {"-verify", "-remove"}) {
    const ProgramRun run =
        Unattended({mode, "--medium", dir / "medium", "--install-dir", dir / "none"});
    EXPECT_EQ(run.status, 1) << mode;
    EXPECT_EQ(run.out, "") << mode;
    EXPECT_EQ(run.err, "install: " + dir / "none" + ": No such file or directory\n") << mode;
    EXPECT_FALSE(dir.Exists("none"));
  }
}

TEST_F(UnattendedTest, UsageErrorsEndWithStatusTwo) {
  const std::string m = dir / "medium";
  const struct {
    std::vector<std::string> arguments;
    std::string why;
  } cases[] = {
      {{"-load", "--medium", m}, "--install-dir is missing"},
      {{"-load", "--install-dir", "/x"}, "--medium is missing"},
      {{"-load", "--list"}, "--medium is missing"},
      {{"-load", "--medium", m, "--install-dir", "rel"},
       "--install-dir must be an absolute path: rel"},
      {{"-load", "--medium"}, "--medium needs a value"},
      {{"-load", "--medium=", "--install-dir=/x"}, "--medium needs a value"},
      {{"-verify", "--medium", m, "--install-dir", "/x", "--list"},
       "--list is not an option of -verify"},
      {{"-load", "--medium", m, "--install-dir", "/x", "--bogus"}, "unknown option: --bogus"},
      {{"-load", "--medium", m, "--install-dir", "/x", "extra"}, "unexpected argument: extra"},
      {{"-load", "--medium", m, "--install-dir", "/x", "--", "--list"},
       "unexpected argument: --list"},
      {{"-load", "--medium", m, "--medium", m, "--install-dir", "/x"}, "--medium given twice"},
      {{"-load", "--medium", m, "--install-dir", "/x", "--list=yes"}, "--list takes no value"},
      {{"-verify", "--medium", m, "--install-dir", "/x", "--no-wait"},
       "--no-wait is not an option of -verify"},
      {{"--recover"}, "--install-dir is missing"},
      {{"--recover", "--install-dir", "rel"}, "--install-dir must be an absolute path: rel"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Unattended(c.arguments);
    EXPECT_EQ(run.status, 2) << c.why;
    EXPECT_EQ(run.out, "") << c.why;
    EXPECT_EQ(run.err,
              "install: " + c.why +
                  "\nUsage: install <-help | -load | -remove | -verify>\n"
                  "       install -load   --medium DIR --install-dir DIR [--selection FILE] "
                  "[--list] [--no-wait]\n"
                  "       install -verify --medium DIR --install-dir DIR [--selection FILE]\n"
                  "       install -remove --medium DIR --install-dir DIR [--selection FILE] "
                  "[--list] [--no-wait]\n"
                  "       install --recover --install-dir DIR [--no-wait]\n")
        << c.why;
  }
  EXPECT_TRUE(dir.List("tmp").empty());
}

}  // namespace
