// Unattended runs: packages chosen by module and package title, no
// question asked. Each run is held against the dialogue given the same
// choices: the same output of the operation, byte for byte, and the same
// install directory afterwards.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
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

// Drives the installer without a dialogue and compares it with the dialogue itself. The fixture
// gives every test a scratch directory holding its own copy of the sample medium. Unattended runs
// the installer on command line options with standard input closed, Dialogue feeds the equivalent
// answers to the interactive program, and OperationOutput cuts the questions off the dialogue's
// output so that the two can be compared. Tests that change a tree usually do so on two equal
// trees, one for each way of running, and then compare the listings.
const std::string kExiting = "\nExiting...\n";

// The sample medium (Base tools [all]: required "Base tools directory",
// "Text editor", "File viewer"; Sample data [none]: "Sample maps", "Coast
// lines"; Documentation [all]: required "Read me first", "Manual pages").
class UnattendedTest : public ::testing::Test {
 protected:
  // The medium is copied because some tests delete an archive from it or move it. A fatal failure
  // here keeps the test body from running on an incomplete medium.
  void SetUp() override {
    dir.MakeDir("tmp");
    ASSERT_EQ(Shell("cp -R \"$SAMPLE\"/. medium").status, 0);
  }

  // Runs a script in the scratch directory, with the paths of the sample medium and the installer
  // in SAMPLE and INSTALL. A failing script is only visible in the returned status, so callers
  // that depend on it must check it.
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
    // The shell takes the word after the script as $0, here the installer, and the rest as "$@",
    // so empty arguments and arguments with spaces arrive unchanged. "<&-" closes standard input,
    // and exec makes the returned status the installer's own.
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
    // The answers must bring their own final newline, because the one added after them is the
    // empty line that confirms. "2\n1\n\n" with list "y" thus sends, after the two directories,
    // the lines "2", "1", "", "" and "y".
    call.input = dir / "medium" + "\n" + install + "\n" + answers + "\n" + list + "\n";
    return RunProgram(call);
  }

  // What the dialogue printed from its operation on: the part an
  // unattended run prints.
  static std::string OperationOutput(const std::string& out) {
    // The heading is searched with its leading newline, which stays in the result because the
    // unattended output starts with it too.
    for (const char* start :
         {"\nLoading package(s)", "\nVerifying package(s)", "\nRemoving package(s)"}) {
      const std::size_t at = out.find(start);
      if (at != std::string::npos) return out.substr(at);
    }
    // The added first line makes a dialogue that never reached its operation fail the comparison,
    // with its full output in the diff.
    return "(no operation in)\n" + out;
  }

  // GoogleTest builds a new fixture object for each test, so no files carry over from one test to
  // the next.
  ScratchDir dir;
};

TEST_F(UnattendedTest, LoadTakesTheTitlesNamedAndTheDefaultsOfTheOtherModules) {
  // Besides two titles separated by a tab, the file holds a comment, an empty line and a line
  // ending in "\r\n", all of which must be accepted. Documentation is not named, so it takes its
  // default, all.
  dir.Write("sel",
            "# Base tools: only the viewer.\n"
            "Base tools\tFile viewer\n"
            "\n"
            "Sample data\tSample maps\r\n");
  const ProgramRun run = Unattended({"-load", "--selection", "sel", "--medium", dir / "medium",
                                     "--install-dir=" + dir / "by-title", "--list"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  // tools/edit is absent because naming File viewer replaces the default of Base tools instead of
  // adding to it.
  EXPECT_EQ(
      dir.List("by-title"),
      (std::vector<std::string>{"data/", "data/maps.dat", "data/maps.idx", "doc/", "doc/README",
                                "doc/man/", "doc/man/install.1", "tools/", "tools/view"}));

  // The dialogue given the same choices by number.
  dir.MakeDir("by-number");
  // The numbers count the optional packages of a module: 2 is File viewer, since the required
  // directory has no number, and 1 is Sample maps. The empty third answer accepts the default of
  // Documentation.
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
  // Three empty answers accept the default of each of the three modules.
  const ProgramRun dialogue = Dialogue("-load", dir / "dialogue", "\n\n\n", "");
  EXPECT_EQ(run.out, OperationOutput(dialogue.out)) << Diff(OperationOutput(dialogue.out), run.out);
  EXPECT_EQ(dir.List("defaults"), dir.List("dialogue"));
  // Sample data defaults to none, so not even its directory may be created.
  EXPECT_FALSE(dir.Exists("defaults/data"));
}

TEST_F(UnattendedTest, VerifyAndRemoveByTitleAsTheDialogueDoes) {
  // Two equal trees are needed because the removal below changes them: the unattended runs work on
  // "a", the dialogue on "b".
  for (const char* tree : {"a", "b"}) {
    const ProgramRun loaded =
        Unattended({"-load", "--medium", dir / "medium", "--install-dir", dir / tree});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
  }
  // The lines need not follow the order of the modules on the medium, and the word "default" can
  // stand in place of a package title.
  dir.Write("sel", "Sample data\tCoast lines\nBase tools\tdefault\n");
  const ProgramRun verify = Unattended(
      {"-verify", "--medium", dir / "medium", "--install-dir", dir / "a", "--selection", "sel"});
  // Coast lines was never loaded.
  EXPECT_EQ(verify.status, 3);
  const ProgramRun verify_dialogue = Dialogue("-verify", dir / "b", "\n2\n\n", "");
  EXPECT_EQ(verify.out, OperationOutput(verify_dialogue.out))
      << Diff(OperationOutput(verify_dialogue.out), verify.out);
  // Guards against two reports that agree but both fail to name the missing file.
  EXPECT_NE(verify.out.find("data/coast.dat"), std::string::npos) << verify.out;

  dir.Write("sel", "Base tools\tText editor\nDocumentation\tnone\nSample data\tnone\n");
  const ProgramRun remove = Unattended({"-remove", "--medium", dir / "medium", "--install-dir",
                                        dir / "a", "--selection=sel", "--list"});
  EXPECT_EQ(remove.status, 0);
  // "n" is the dialogue's answer for none, so only package 1 of Base tools, the Text editor, is
  // removed.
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
  // The selection is checked before the install directory is made, so a refused run leaves no
  // trace.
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
  // The heading shows that the load had already begun, so the missing directory below is the
  // result of cleaning up and not of an early refusal.
  EXPECT_NE(run.out.find("\nLoading package(s), Please wait...\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("03.tar"), std::string::npos) << run.err;
  EXPECT_FALSE(dir.Exists("new"));
  // A directory that was there before stays, as empty as it was.
  dir.MakeDir("old");
  // The same failing load into an existing directory: cleaning up may remove only what the run
  // itself created.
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
  // The install directory is the scratch directory itself, which holds the medium but no loaded
  // package, so files are missing and the status is 3.
  EXPECT_EQ(run.status, 3) << run.err;
  // Every missing file is listed, without "More?".
  EXPECT_EQ(run.out.find("More?"), std::string::npos);
  EXPECT_NE(run.out.find("doc/man/install.1"), std::string::npos) << run.out;
}

TEST_F(UnattendedTest, TheSelectionFromStandardInput) {
  // The call is built by hand because Unattended closes standard input, which "--selection -" has
  // to read.
  ProgramCall call;
  call.arguments = {"-load",       "--medium", dir / "medium", "--install-dir", dir / "new",
                    "--selection", "-"};
  call.directory = dir.path();
  call.environment = {{"TMPDIR", dir / "tmp"}};
  call.input = "Documentation\tnone\nBase tools\tnone\n";
  const ProgramRun run = RunProgram(call);
  EXPECT_EQ(run.status, 0) << run.err;
  // Sample data is not named and defaults to none, so nothing is loaded. A module given none
  // leaves out its required software as well.
  EXPECT_TRUE(dir.List("new").empty());
  // The same call is reused with other input; the message must name the source as "standard input"
  // and count its lines like those of a file.
  call.input = "Documentation\tall\nDocumentation\tManual\n";
  const ProgramRun wrong = RunProgram(call);
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("install: standard input:2: module \"Documentation\" has no package "
                           "\"Manual\"; its packages are: \"Read me first\", \"Manual pages\""),
            std::string::npos)
      << wrong.err;
}

TEST_F(UnattendedTest, TheOneProductDirectoryBelowTheMediumIsUsed) {
  // cd/b stays empty, so cd/a/product is the one candidate below the directory given as the
  // medium.
  ASSERT_EQ(Shell("mkdir -p cd/a cd/b && mv medium cd/a/product").status, 0);
  const ProgramRun run = Unattended({"-load", "--medium", "cd", "--install-dir", dir / "new"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(dir.Exists("new/tools/edit"));

  // A second copy makes the choice ambiguous. The run must then stop, name both candidates and
  // create nothing, rather than take the first one found.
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
  // Removal refuses to run without a selection file, so one is supplied to get as far as the check
  // of the install directory.
  dir.Write("sel", "Base tools\tall\n");
  for (const char* mode : {"-verify", "-remove"}) {
    const ProgramRun run = Unattended(
        {mode, "--medium", dir / "medium", "--install-dir", dir / "none", "--selection", "sel"});
    EXPECT_EQ(run.status, 1) << mode;
    EXPECT_EQ(run.out, "") << mode;
    EXPECT_EQ(run.err, "install: " + dir / "none" + ": No such file or directory\n") << mode;
    // Unlike a load, these modes must not create the directory they were given.
    EXPECT_FALSE(dir.Exists("none"));
  }
}

TEST_F(UnattendedTest, UsageErrorsEndWithStatusTwo) {
  const std::string m = dir / "medium";
  const std::string d = dir / "new";
  // Some rows also fix which error wins: "-load --list" lacks both directories, and --medium is
  // the one reported. Others fix how words are read: an option name is not taken as the value of
  // --medium, and after "--" even "--list" is a plain argument.
  const struct {
    std::vector<std::string> arguments;
    // The message without the "install: " prefix and the usage text, both added where it is
    // compared.
    std::string why;
  } cases[] = {
      {{"-load", "--medium", m}, "--install-dir is missing"},
      {{"-load", "--install-dir", d}, "--medium is missing"},
      {{"-load", "--list"}, "--medium is missing"},
      {{"-remove", "--medium", m, "--install-dir", d},
       "--selection is missing: -remove deletes only the packages a selection file names"},
      {{"-remove", "--medium", m, "--install-dir", d, "--list"},
       "--selection is missing: -remove deletes only the packages a selection file names"},
      {{"-load", "--medium", m, "--install-dir", "rel"},
       "--install-dir must be an absolute path: rel"},
      {{"-load", "--medium"}, "--medium needs a value"},
      {{"-load", "--medium", "--install-dir", d}, "--medium needs a value"},
      {{"-load", "--medium=", "--install-dir=" + d}, "--medium needs a value"},
      {{"-load", "--medium", "", "--install-dir", d}, "--medium needs a value"},
      {{"-load", "--medium", m, "--install-dir", d, "--selection"}, "--selection needs a value"},
      {{"-verify", "--medium", m, "--install-dir", d, "--list"},
       "--list is not an option of -verify"},
      {{"-load", "--medium", m, "--install-dir", d, "--bogus"}, "unknown option: --bogus"},
      {{"-load", "--medium", m, "--install-dir", d, "-list"}, "unknown option: -list"},
      {{"-load", "--medium", m, "--install-dir", d, "extra"}, "unexpected argument: extra"},
      {{"-load", "extra", "--medium", m, "--install-dir", d}, "unexpected argument: extra"},
      {{"-load", "--medium", m, "--install-dir", d, "--", "--list"},
       "unexpected argument: --list"},
      {{"-load", "--medium", m, "--medium", m, "--install-dir", d}, "--medium given twice"},
      {{"-load", "--medium", m, "--install-dir", d, "--list=yes"}, "--list takes no value"},
      {{"--load", "--medium", m, "--install-dir", d},
       "unknown mode: --load; the first word must be -load, -verify or -remove"},
      {{"--remove", "--medium", m, "--install-dir", d, "--selection", "sel"},
       "unknown mode: --remove; the first word must be -load, -verify or -remove"},
      {{"-Load", "--medium", m, "--install-dir", d},
       "unknown mode: -Load; the first word must be -load, -verify or -remove"},
      {{"-verify", "--medium", m, "--install-dir", "/x", "--no-wait"},
       "--no-wait is not an option of -verify"},
      {{"--recover"}, "--install-dir is missing"},
      {{"--recover", "--install-dir", "rel"}, "--install-dir must be an absolute path: rel"},
  };
  // The file exists so that the "--remove" row, which names it, can fail for no other reason than
  // its mode.
  dir.Write("sel", "Base tools\tall\n");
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
                  "       install -remove --medium DIR --install-dir DIR --selection FILE "
                  "[--list] [--no-wait]\n"
                  "       install --recover --install-dir DIR [--no-wait]\n")
        << c.why;
    EXPECT_FALSE(dir.Exists("new")) << c.why;
  }
  EXPECT_TRUE(dir.List("tmp").empty());
}

// A removal deletes what its selection file names and nothing else: the
// modules it does not name keep every package, whatever their default.
TEST_F(UnattendedTest, RemovalTakesOnlyWhatTheSelectionNames) {
  // The complete tree in the order List returns it, directories with a trailing slash. It serves
  // both to check the starting state and to work out what must remain.
  const std::vector<std::string> everything = {
      "data/",      "data/coast.dat", "data/maps.dat",     "data/maps.idx", "doc/",
      "doc/README", "doc/man/",       "doc/man/install.1", "tools/",        "tools/edit",
      "tools/edit.hlp", "tools/view"};
  const struct {
    const char* what;
    std::string selection;
    // Modules the selection leaves out need an explicit "n" here, because an empty answer would
    // take the default and, for Documentation, remove everything optional.
    std::string dialogue_answers;  // the same removal in the dialogue
    // Paths spelled as in the full listing. Directories are not listed even when they become
    // empty: doc/man/ is expected to stay after its one file is gone.
    std::vector<std::string> gone;
  } cases[] = {
      {"one package of a module whose default is all", "Documentation\tManual pages\n",
       "n\nn\n1\n", {"doc/man/install.1"}},
      {"one package of each of two modules",
       "Base tools\tText editor\nSample data\tCoast lines\n", "1\n2\nn\n",
       {"data/coast.dat", "tools/edit", "tools/edit.hlp"}},
      {"a module given none, another its default",
       "Base tools\tnone\nSample data\tdefault\n", "n\nn\nn\n", {}},
      {"a whole module: its required software stays",
       "Base tools\tall\n", "all\nn\nn\n", {"tools/edit", "tools/edit.hlp", "tools/view"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* tree : {"a", "b"}) {
      // The previous row removed files from both trees, so they are deleted and loaded afresh.
      ASSERT_EQ(Shell(std::string("rm -rf ") + tree).status, 0);
      // All three modules are named because the default of Sample data would leave its files out
      // of the tree.
      dir.Write("all", "Base tools\tall\nSample data\tall\nDocumentation\tall\n");
      const ProgramRun loaded = Unattended({"-load", "--medium", dir / "medium", "--install-dir",
                                            dir / tree, "--selection", "all"});
      ASSERT_EQ(loaded.status, 0) << loaded.err;
      ASSERT_EQ(dir.List(tree), everything);
    }
    dir.Write("sel", c.selection);
    const ProgramRun run = Unattended({"-remove", "--medium", dir / "medium", "--install-dir",
                                       dir / "a", "--selection", "sel", "--list"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Filtering keeps the listing's order, so the result compares directly: the first row takes
    // one path from twelve and leaves eleven.
    std::vector<std::string> left;
    for (const std::string& path : everything)
      if (std::find(c.gone.begin(), c.gone.end(), path) == c.gone.end()) left.push_back(path);
    EXPECT_EQ(dir.List("a"), left);
    const ProgramRun dialogue = Dialogue("-remove", dir / "b", c.dialogue_answers, "y");
    ASSERT_EQ(dialogue.status, 0) << dialogue.out << dialogue.err;
    EXPECT_EQ(run.out, OperationOutput(dialogue.out))
        << Diff(OperationOutput(dialogue.out), run.out);
    EXPECT_EQ(dir.List("a"), dir.List("b"));
  }
}

// Verification's status: 0 when every selected path is there, 3 when one
// is missing (the report names it), 1 when it cannot verify.
TEST_F(UnattendedTest, VerificationSaysByItsStatusWhatItFound) {
  const ProgramRun loaded =
      Unattended({"-load", "--medium", dir / "medium", "--install-dir", dir / "inst"});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  // An empty selection file names no module, so every module takes its default.
  dir.Write("defaults", "");
  dir.Write("maps", "Sample data\tSample maps\n");
  dir.Write("viewer", "Base tools\tFile viewer\nDocumentation\tnone\n");
  const struct {
    const char* what;
    const char* remove;  // a path of the tree removed first, or null
    const char* selection;
    int status;
    // The path as the report prints it, relative to the install directory.
    const char* reported;  // in the report, or null
  } cases[] = {
      {"every default there", nullptr, "defaults", 0, nullptr},
      {"a package not loaded", nullptr, "maps", 3, "data/maps.dat"},
      {"a selected file removed", "inst/tools/view", "viewer", 3, "tools/view"},
      {"a file of a package not selected removed", "inst/doc/README", "viewer", 0, nullptr},
      {"a selected directory removed", "inst/tools", "defaults", 3, "tools"},
  };
  // The rows share one tree. Each removes at most one path and loads the defaults again at the
  // end, so a row does not see the damage of the one before; Sample maps stays unloaded
  // throughout.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.remove != nullptr) {
      ASSERT_EQ(Shell(std::string("rm -rf ") + c.remove).status, 0);
    }
    const ProgramRun run = Unattended({"-verify", "--medium", dir / "medium", "--install-dir",
                                       dir / "inst", "--selection", c.selection});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Finished verifying package(s)"), std::string::npos) << run.out;
    // The space before and the newline after make the path match as a whole at the end of a line:
    // " tools\n" is not satisfied by a line ending in "tools/view".
    if (c.reported != nullptr)
      EXPECT_NE(run.out.find(std::string(" ") + c.reported + "\n"), std::string::npos) << run.out;
    else
      EXPECT_NE(run.out.find("Number of missing files: none"), std::string::npos) << run.out;
    // Put back what was removed.
    ASSERT_EQ(Unattended({"-load", "--medium", dir / "medium", "--install-dir", dir / "inst",
                          "--selection", "defaults"})
                  .status,
              0);
  }

  // What stops verification is status 1: no medium, or a table of contents
  // that cannot be read.
  const ProgramRun no_medium = Unattended(
      {"-verify", "--medium", dir / "nowhere", "--install-dir", dir / "inst"});
  // Status 1 keeps "could not verify" apart from 3, "verified and found something missing", so a
  // script can tell the two cases from each other.
  EXPECT_EQ(no_medium.status, 1);
  EXPECT_EQ(no_medium.out, "");
  EXPECT_NE(no_medium.err.find(dir / "nowhere"), std::string::npos) << no_medium.err;
}

}  // namespace
