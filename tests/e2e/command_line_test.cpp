// Transcripts of the command line: usage, invalid options, help paging,
// the table-of-contents argument.

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <map>

#include "messages/english_table.h"
#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::Diff;
using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// Runs the installer as a child process and compares its standard output, standard error and exit
// status with text written out here in full. A test builds a ProgramCall (arguments, directory,
// environment, input), passes it to RunProgram and checks the ProgramRun that comes back; a new
// ScratchDir serves as the working area, so a listing of it shows whether files were left behind.
// The message constants are shared between tests, so changing one changes what several of them
// expect. Lines of the help page are taken from the installer's own English table through
// HelpLines, while usage, warnings and dialogue text are spelled out.
const std::string kUsage = "Usage: install <-help | -load | -remove | -verify>\n";
const std::string kTooMany = "too many arguments\n";
// Begins with an empty line and is expected ahead of the argument count complaint: "-remove a"
// prints this text, then kTooMany, then kUsage.
const std::string kRemovalWarning =
    "\nUsing the '-remove' option will delete the specified package(s)\n"
    "without confirmation.  If you have write access to all or part\n"
    "of the installation, you have the ability to remove the package(s).\n"
    "Packages removed with this option can be restored from CD-ROM or tape\n"
    "with the install procedure using the '-load' option.\n";

// One row of the parameterised test. The name becomes part of the test's name, so it must be
// unique among the rows and hold nothing but letters, digits and underscores.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string expected;
  // GoogleTest finds this by argument-dependent lookup when it describes a parameter; without it
  // the struct would be shown as raw bytes.
  friend void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// In this form of the command line even a rejected option is answered on standard output with
// status 0, so the complaint is looked for in run.out and run.err must stay empty.
TEST_P(CommandLine, PrintsAndExitsWithStatusZero) {
  ScratchDir scratch;
  ProgramCall call;
  call.arguments = GetParam().arguments;
  call.directory = scratch.path();
  // The working directory and TMPDIR are the same place, so the one listing at the end covers
  // files dropped in either.
  call.environment["TMPDIR"] = scratch.path();
  const ProgramRun run = RunProgram(call);
  EXPECT_EQ(run.out, GetParam().expected) << Diff(GetParam().expected, run.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(scratch.List().empty()) << "working files left behind";
}

// The rows fix the order of the messages: for "-x a" the invalid option line comes first, then
// kTooMany, then kUsage. "-verify a" has a valid first word and so gets just the last two.
INSTANTIATE_TEST_SUITE_P(
    Ends, CommandLine,
    ::testing::Values(
        CommandLineCase{"NoArgument", {}, kUsage},
        CommandLineCase{"CapitalisedOption", {"-LOAD"}, "invalid option: -LOAD\n" + kUsage},
        CommandLineCase{"InvalidWithMore", {"-x", "a"}, "invalid option: -x\n" + kTooMany + kUsage},
        CommandLineCase{"VerifyWithMore", {"-verify", "a"}, kTooMany + kUsage},
        CommandLineCase{"RemoveWithMore", {"-remove", "a"}, kRemovalWarning + kTooMany + kUsage},
        // Words with one dash keep the invalid option's road.
        CommandLineCase{"SingleDashVersion", {"-version"}, "invalid option: -version\n" + kUsage}),
    [](const ::testing::TestParamInfo<CommandLineCase>& param_info) {
      // Replaces GoogleTest's default numeric suffix, so a failing row is reported by its name.
      return std::string(param_info.param.name);
    });

// A word with two dashes anywhere makes the command line an unattended one
// ("--help" and "--version" alone as the first word aside): what is wrong
// with it is a usage error, said on standard error, with status 2, and
// nothing is made, not even the working files.
TEST(CommandLine, ATwoDashWordMakesItsErrorsUsageErrors) {
  // The unattended usage text is the short usage line followed by four longer forms, so a change
  // to kUsage shows up here too.
  const std::string usage =
      kUsage +
      "       install -load   --medium DIR --install-dir DIR [--selection FILE] [--list] [--no-wait]\n"
      "       install -verify --medium DIR --install-dir DIR [--selection FILE]\n"
      "       install -remove --medium DIR --install-dir DIR --selection FILE [--list] [--no-wait]\n"
      "       install --recover --install-dir DIR [--no-wait]\n";
  // Joined only to the "unknown mode" reasons; a wrong later word or a missing option is reported
  // without it.
  const std::string modes = "; the first word must be -load, -verify or -remove";
  // Each row holds a single expected reason, which also shows the order of checking. "--load" with
  // otherwise complete options is still an unknown mode, so the first word is judged before the
  // rest. In "-load --" the bare "--" is enough to make the run unattended but is not itself
  // called unknown; the complaint is the missing --medium.
  const struct {
    std::vector<std::string> arguments;
    std::string why;
  } cases[] = {
      {{"--load"}, "unknown mode: --load" + modes},
      {{"--load", "--medium", "m", "--install-dir", "/d", "--selection", "s"},
       "unknown mode: --load" + modes},
      {{"--HELP"}, "unknown mode: --HELP" + modes},
      {{"--help=x"}, "unknown mode: --help=x" + modes},
      {{"-verify", "--version"}, "unknown option: --version"},
      {{"-frobnicate", "--medium", "m"}, "unknown mode: -frobnicate" + modes},
      {{"-help", "--medium", "m"}, "unknown mode: -help" + modes},
      {{"-load", "x", "--medium", "m"}, "unexpected argument: x"},
      {{"-load", "--"}, "--medium is missing"},
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    ProgramCall call;
    call.arguments = c.arguments;
    call.directory = scratch.path();
    call.environment["TMPDIR"] = scratch.path();
    const ProgramRun run = RunProgram(call);
    EXPECT_EQ(run.status, 2) << c.why;
    EXPECT_EQ(run.out, "") << c.why;
    // The whole of standard error is compared: the program's prefix, one reason, then the full
    // usage, with nothing before or after.
    const std::string expected = "install: " + c.why + "\n" + usage;
    EXPECT_EQ(run.err, expected) << Diff(expected, run.err);
    EXPECT_TRUE(scratch.List().empty()) << c.why;
  }
}

// There is no newline at the end. Input comes from the test and not from a terminal that echoes
// it, so in the captured output the next page follows the prompt on the same line.
const std::string kMore = "More? [yes] ";
const std::string kDialogueStart =
    "\nPress <return> to take the default, '?' for help, '^' to return to \n"
    "the previous question, or 'q' to quit.\n";

// Lines `first` to `last` (from 1) of the help page, each with its newline.
std::string HelpLines(int first, int last) {
  std::string text;
  int line = 0;
  for (const installer::EnglishRecord& record : installer::kEnglishTable) {
    if (record.id != 42) continue;
    ++line;
    if (line >= first && line <= last) text += std::string(record.text) + "\n";
  }
  return text;
}

// The directory as the program sees it from getcwd.
std::string RealPath(const std::string& path) {
  // realpath writes into this buffer, which must hold PATH_MAX bytes. Symbolic links in the
  // scratch path are resolved because getcwd reports a path without them; if resolving fails, the
  // path is returned as given.
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

TEST(Help, IsPagedEvery23LinesAndStopsAtAnyAnswerButYes) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::string input;
    std::string expected;
  };
  const std::string whole = "\n" + HelpLines(1, 23) + kMore + HelpLines(24, 46) + kMore +
                            HelpLines(47, 69) + kMore + HelpLines(70, 74) + "\n";
  // When the listing is stopped, the prompt is followed by a single newline and nothing more of
  // the page.
  const std::string first_page = "\n" + HelpLines(1, 23) + kMore + "\n";
  // The rows that show everything supply exactly three answers, one per prompt; an empty line
  // takes the default, yes. In the "no" row a further line is left in the input to show that it is
  // not taken as an answer. End of input at the first prompt counts as a stop too.
  const Case cases[] = {
      {"every page", {"-help"}, {}, "\n\n\n", whole},
      {"yes words", {"-help"}, {}, "y\nyes\nYES\n", whole},
      {"stopped at the first question", {"-help"}, {}, "no\nleft over\n", first_page},
      {"q stops only the listing", {"-help"}, {}, "q\n", first_page},
      {"closed standard input", {"-help"}, {}, "", first_page},
      {"further words are not examined", {"-help", "-load", "x", "y"}, {}, "\n\n\n", whole},
      {"LANG empty", {"-help"}, {{"LANG", ""}}, "n\n", first_page},
      {"LANG en_US", {"-help"}, {{"LANG", "en_US"}}, "n\n", first_page},
      {"LANG en_US.UTF-8", {"-help"}, {{"LANG", "en_US.UTF-8"}}, "n\n", first_page},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    ProgramCall call;
    call.arguments = c.arguments;
    call.directory = scratch.path();
    call.environment = c.environment;
    // Set after the row's environment is assigned, since that assignment replaces the whole map
    // and would drop an earlier TMPDIR.
    call.environment["TMPDIR"] = scratch.path();
    call.input = c.input;
    call.timeout_seconds = 20;
    const ProgramRun run = RunProgram(call);
    // A run that hung has no output worth comparing, so the test ends here instead of going on to
    // the next row.
    ASSERT_FALSE(run.timed_out) << c.name;
    EXPECT_EQ(run.out, c.expected) << c.name << "\n" << Diff(c.expected, run.out);
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_TRUE(scratch.List().empty()) << c.name << ": files left behind";
  }
}

// "--help" and "--version" as Unix programs have them: everything at once
// on standard output, no question asked (not even whether a translation is
// legible: they print English), status 0, further words unexamined.
TEST(UnixOptions, HelpAndVersionAskNothing) {
  // INSTALLER_VERSION has to be a string literal macro, because it is joined to its neighbours by
  // literal concatenation.
  const std::string version = "install " INSTALLER_VERSION "\n";
  // The help page of "-help", then the form of unattended runs.
  const std::string whole_help =
      HelpLines(1, 1000) +
      "\n"
      "Unattended runs ask no question and never read standard input:\n"
      "       install -load   --medium DIR --install-dir DIR [--selection FILE] [--list] [--no-wait]\n"
      "       install -verify --medium DIR --install-dir DIR [--selection FILE]\n"
      "       install -remove --medium DIR --install-dir DIR --selection FILE [--list] [--no-wait]\n"
      "       install --recover --install-dir DIR [--no-wait]\n"
      "  --medium DIR       the directory of the table of contents, or the one\n"
      "                     product directory below it\n"
      "  --install-dir DIR  an absolute path; -load makes it when it is missing\n"
      "  --selection FILE   the packages by title, a line each: the module title,\n"
      "                     a tab, and a package title, all, none or default; '#'\n"
      "                     begins a comment; '-' reads standard input. For -load\n"
      "                     and -verify a module not named takes its default;\n"
      "                     -remove takes only what the file names.\n"
      "  --list             list the file names while loading or removing\n"
      "  --no-wait          end with status 1, naming the holder, when another\n"
      "                     load, removal or recovery holds the install directory\n"
      "  --recover          undo a load that was interrupted (killed, a power cut)\n"
      "                     in the install directory, from its journal\n"
      "A command line whose first word, or any later word, begins with \"--\" is\n"
      "an unattended one.\n"
      "Exit status: 0 done (-verify: every selected path is there), 1 failed\n"
      "(nothing loaded when a load fails; -verify could not verify), 2 usage,\n"
      "3 -verify found selected paths missing (its report names them), 128 plus\n"
      "the number of a signal that ended the run.\n";
  ASSERT_GT(whole_help.size(), 1000u);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::string expected;
  };
  // The de_DE rows matter most: LANG then matches the de.nls file put beside the program, yet the
  // expected text is the same English as in the rows without LANG.
  const Case cases[] = {
      {"version", {"--version"}, {}, version},
      {"version with further words", {"--version", "-load", "x"}, {}, version},
      {"version beside a translation", {"--version"}, {{"LANG", "de_DE.UTF-8"}}, version},
      {"help, every page", {"--help"}, {}, whole_help},
      {"help with further words", {"--help", "-load", "x"}, {}, whole_help},
      {"help, LANG en_US", {"--help"}, {{"LANG", "en_US.UTF-8"}}, whole_help},
      {"help beside a translation", {"--help"}, {{"LANG", "de_DE.UTF-8"}}, whole_help},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    // A translation beside the program: looking for it would ask whether
    // it is legible.
    scratch.Write("bin/de.nls", testing_support::ReadFile(SAMPLE_SOURCE_DIR "/de.nls"));
    // The scratch directory already holds bin/de.nls, so working files get a directory of their
    // own that can be checked for being empty.
    scratch.MakeDir("tmp");
    ProgramCall call;
    call.arguments = c.arguments;
    // Gives the program a name inside bin, the directory where the translation was written.
    call.argv0 = scratch / "bin/install";
    call.directory = scratch.path();
    call.environment = c.environment;
    call.environment["TMPDIR"] = scratch / "tmp";
    // Answers are on hand in case a question is asked; its prompt would then appear in the output
    // and fail the comparison, without the run waiting for input.
    call.input = "n\nn\n";
    const ProgramRun run = RunProgram(call);
    EXPECT_EQ(run.out, c.expected) << c.name << "\n" << Diff(c.expected, run.out);
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_TRUE(scratch.List("tmp").empty()) << c.name << ": working files left behind";
  }
}

// "-remove -x" is used because it prints three different messages and ends without a dialogue. The
// second word is counted as one too many and is not reported as an invalid option.
TEST(Language, EmptyOrEnglishLangGivesTheEnglishTable) {
  for (const char* lang : {"", "en_US", "en"}) {
    ScratchDir scratch;
    ProgramCall call;
    call.arguments = {"-remove", "-x"};
    call.directory = scratch.path();
    call.environment = {{"LANG", lang}, {"TMPDIR", scratch.path()}};
    const ProgramRun run = RunProgram(call);
    const std::string expected = kRemovalWarning + kTooMany + kUsage;
    EXPECT_EQ(run.out, expected) << "LANG=" << lang << "\n" << Diff(expected, run.out);
    EXPECT_EQ(run.status, 0);
  }
}

// A table-of-contents argument that names no file: the path as expanded,

// "-load" with a table-of-contents argument, started in SCRATCH/a/b and
// quitting at the first question.
ProgramCall TocArgumentCall(const ScratchDir& scratch, const std::string& argument,
                            const std::map<std::string, std::string>& environment) {
  // The caller must have made a/b and tmp in the scratch directory beforehand, as they become the
  // working directory and TMPDIR. TMPDIR is set last so that it survives the copy of the row's
  // environment.
  ProgramCall call;
  call.arguments = {"-load", argument};
  call.directory = scratch / "a/b";
  call.environment = environment;
  call.environment["TMPDIR"] = scratch / "tmp";
  call.input = "q\n\n";
  return call;
}

// made absolute, is reported and the run ends before any working file.
TEST(TocArgument, AMissingFileIsReportedWithItsAbsolutePath) {
  ScratchDir scratch;
  // Expected paths are built on the resolved root, since the program makes relative names absolute
  // from its own view of the working directory.
  const std::string root = RealPath(scratch.path());
  scratch.MakeDir("a/b");
  scratch.MakeDir("tmp");
  struct Case {
    std::string argument;
    std::map<std::string, std::string> environment;
    std::string expected_path;
  };
  // Starting from a/b, "../missing.toc" becomes a/missing.toc, with the dots folded away. "~" is
  // replaced when HOME is given and otherwise stays an ordinary name, as does an unknown user's.
  // PLXPWD takes the place of the working directory for relative names containing a slash, such as
  // "sub/missing.toc", but not for a plain "missing.toc". Set but empty, it still counts, so
  // "./missing.toc" becomes "/missing.toc".
  const Case cases[] = {
      {"missing.toc", {}, root + "/a/b/missing.toc"},
      {"./missing.toc", {}, root + "/a/b/missing.toc"},
      {"../missing.toc", {}, root + "/a/missing.toc"},
      {"../../missing.toc", {}, root + "/missing.toc"},
      {"sub/missing.toc", {}, root + "/a/b/sub/missing.toc"},
      {"../../a/missing.toc", {}, root + "/a/missing.toc"},
      {"~/missing.toc", {{"HOME", root + "/h"}}, root + "/h/missing.toc"},
      {"~/missing.toc", {}, root + "/a/b/~/missing.toc"},
      {"~no-such-user-here/x.toc", {}, root + "/a/b/~no-such-user-here/x.toc"},
      {"./missing.toc", {{"PLXPWD", root + "/p"}}, root + "/p/missing.toc"},
      {"sub/missing.toc", {{"PLXPWD", root + "/p"}}, root + "/p/sub/missing.toc"},
      {"./missing.toc", {{"PLXPWD", ""}}, "/missing.toc"},
      {"missing.toc", {{"PLXPWD", root + "/p"}}, root + "/a/b/missing.toc"},
      {root + "/missing.toc", {}, root + "/missing.toc"},
  };
  for (const Case& c : cases) {
    ProgramCall call = TocArgumentCall(scratch, c.argument, c.environment);
    const ProgramRun run = RunProgram(call);
    // This is the entire output, so a match also proves that no dialogue text was printed.
    const std::string expected =
        "Warning: File does not exist, File: \"" + c.expected_path + "\"\n\n";
    EXPECT_EQ(run.out, expected) << c.argument << "\n" << Diff(expected, run.out);
    EXPECT_EQ(run.err, "") << c.argument;
    EXPECT_EQ(run.status, 0) << c.argument;
    EXPECT_TRUE(scratch.List("tmp").empty()) << c.argument << ": working files left behind";
  }
}

// An argument that names a readable file gets past the check into the
// dialogue, whichever form it was typed in.
TEST(TocArgument, AnExistingFileLeadsIntoTheDialogue) {
  ScratchDir scratch;
  const std::string root = RealPath(scratch.path());
  scratch.MakeDir("a/b");
  scratch.MakeDir("tmp");
  scratch.Write("a/own.toc", "   A title\n");
  scratch.Write("h/home.toc", "   A title\n");
  // A file whose name looks like an option. Given after the mode word, "-load" is taken as a file
  // name, and having no slash it is found in a/b although PLXPWD points to a.
  scratch.Write("a/b/-load", "   A title\n");
  struct Case {
    std::string argument;
    std::map<std::string, std::string> environment;
  };
  // "./own.toc" exists in a but not in a/b, so that row reaches the dialogue only if PLXPWD is
  // used as the base.
  const Case cases[] = {
      {"../own.toc", {}},
      {"~/home.toc", {{"HOME", root + "/h"}}},
      {"./own.toc", {{"PLXPWD", root + "/a"}}},
      {"-load", {{"PLXPWD", root + "/a"}}},
  };
  for (const Case& c : cases) {
    ProgramCall call = TocArgumentCall(scratch, c.argument, c.environment);
    call.timeout_seconds = 20;
    const ProgramRun run = RunProgram(call);
    ASSERT_FALSE(run.timed_out) << c.argument;
    // Just the opening and the closing of the dialogue are compared; the question between them is
    // left free to vary.
    EXPECT_TRUE(run.out.starts_with(kDialogueStart)) << c.argument << "\n" << run.out;
    EXPECT_TRUE(run.out.ends_with("\nExiting...\n")) << c.argument << "\n" << run.out;
    EXPECT_EQ(run.status, 0) << c.argument;
    EXPECT_TRUE(scratch.List("tmp").empty()) << c.argument << ": working files left behind";
  }
}

// The failure must come before any dialogue, hence the empty standard output and status 1. The
// message is checked for the offending path and the system's error text, not for its exact
// wording.
TEST(TemporaryDirectory, OneThatDoesNotExistIsAClearError) {
  ScratchDir scratch;
  ProgramCall call;
  call.arguments = {"-load"};
  call.directory = scratch.path();
  call.environment["TMPDIR"] = scratch / "no-such-dir";
  call.input = "q\n\n";
  const ProgramRun run = RunProgram(call);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(scratch / "no-such-dir"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
  // Also shows that the absent directory was not created on the way.
  EXPECT_TRUE(scratch.List().empty()) << "files left behind";
}

TEST(EndOfInput, NoModeWaitsForeverOnAClosedStandardInput) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  // Running out of input is a failure with status 1 for the three working modes, with or without
  // further words, but a normal end for "-help", which treats it as an answer to stop.
  const Case cases[] = {
      {{"-load"}, 1}, {{"-verify"}, 1}, {{"-remove"}, 1}, {{"-help"}, 0}, {{"-load", "a", "b"}, 1},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    ProgramCall call;
    call.arguments = c.arguments;
    call.directory = scratch.path();
    call.environment["TMPDIR"] = scratch.path();
    // Turns a program that keeps waiting or repeats its question into a reported timeout instead
    // of a stuck test run.
    call.timeout_seconds = 10;
    const ProgramRun run = RunProgram(call);
    ASSERT_FALSE(run.timed_out) << c.arguments[0];
    EXPECT_EQ(run.status, c.status) << c.arguments[0];
    EXPECT_TRUE(scratch.List().empty()) << c.arguments[0] << ": files left behind";
  }
}

}  // namespace
