// The vendor tools' usage errors: status 2 (apart from a refused medium, 1,
// and a problem found, 1), the reason, the usage line and a pointer to
// --help on the error stream, nothing on standard output, nothing written.

#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::Diff;
using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// Runs mkmedium and checkmedium with argument lists they must refuse and checks the whole visible
// result of each run. A single table supplies the program, its arguments and the first line of the
// expected error text. The loop completes that text with the usage constant of the program
// concerned, so a change to a tool's usage text is made in one place here. Each row runs in a
// scratch directory of its own, which must still be empty afterwards.
const std::string kMkmediumUsage =
    "Usage: mkmedium [OPTION]... MANIFEST STAGING_DIR OUTPUT_DIR\n"
    "Try 'mkmedium --help' for more information.\n";
// This text names fewer options than the table below exercises: --state, --changed, --owner,
// --paths, --selection and --keyring are left to --help. It is compared in full, so it must match
// the tool's output to the last newline.
const std::string kCheckmediumUsage =
    "Usage: checkmedium [--strict] MEDIUM_DIR [--installed INSTALL_DIR [--absent-is-problem]]\n"
    "Try 'checkmedium --help' for more information.\n";

TEST(ToolUsage, AUsageErrorIsStatusTwoWithAShortUsage) {
  struct Case {
    const char* program;
    // The words after the program name; an empty list is the call without operands, reported as
    // "got 0 operand(s)".
    std::vector<std::string> arguments;
    // The first error line with its program prefix but without the newline, which the loop adds.
    std::string reason;
  };
  // Operands such as "m", "s" and "x" do not exist in the scratch directory, so these rows also
  // require the usage error to be reported ahead of any complaint about a missing file.
  const Case cases[] = {
      {MKMEDIUM_BINARY, {}, "mkmedium: expected MANIFEST STAGING_DIR OUTPUT_DIR, got 0 operand(s)"},
      {MKMEDIUM_BINARY, {"--verbose", "m", "s", "out"}, "mkmedium: unknown option --verbose"},
      {MKMEDIUM_BINARY,
       {"m", "s", "out", "extra"},
       "mkmedium: expected MANIFEST STAGING_DIR OUTPUT_DIR, got 4 operand(s)"},
      {MKMEDIUM_BINARY,
       {"--gzip=tgz", "m", "s", "out"},
       "mkmedium: --gzip: 'tgz' is none of tar.z, tar.Z, TAR.Z"},
      {MKMEDIUM_BINARY, {"m", "s", "out", "--add"}, "mkmedium: --add needs a value"},
      {CHECKMEDIUM_BINARY, {}, "checkmedium: MEDIUM_DIR is missing"},
      {CHECKMEDIUM_BINARY, {"--bogus", "x"}, "checkmedium: unknown option --bogus"},
      {CHECKMEDIUM_BINARY, {"a", "b"}, "checkmedium: more than one MEDIUM_DIR"},
      {CHECKMEDIUM_BINARY,
       {"x", "--absent-is-problem"},
       "checkmedium: --absent-is-problem needs --installed"},
      {CHECKMEDIUM_BINARY, {"x", "--installed"}, "checkmedium: --installed needs INSTALL_DIR"},
      {CHECKMEDIUM_BINARY, {"--state", "x"}, "checkmedium: --state needs --installed"},
      {CHECKMEDIUM_BINARY,
       {"--selection=s", "x", "--installed=i"},
       "checkmedium: --selection needs --state"},
      {CHECKMEDIUM_BINARY,
       {"--state", "x", "--installed=i", "--selection"},
       "checkmedium: --selection needs FILE"},
      {CHECKMEDIUM_BINARY,
       {"--state", "--strict", "x", "--installed=i"},
       "checkmedium: --state takes no --strict"},
      {CHECKMEDIUM_BINARY,
       {"--state", "x", "--installed=i", "--absent-is-problem"},
       "checkmedium: --state takes no --absent-is-problem"},
      {CHECKMEDIUM_BINARY,
       {"--installed=i", "--state", "--changed"},
       "checkmedium: one question at a time: --state, --changed, --owner or --paths"},
      {CHECKMEDIUM_BINARY,
       {"--installed=i", "--owner", "a", "--paths", "M\tP"},
       "checkmedium: one question at a time: --state, --changed, --owner or --paths"},
      {CHECKMEDIUM_BINARY, {"--installed=i", "--strict"}, "checkmedium: --strict needs MEDIUM_DIR"},
      {CHECKMEDIUM_BINARY,
       {"--installed=i", "--keyring", "k"},
       "checkmedium: --keyring needs MEDIUM_DIR"},
      {CHECKMEDIUM_BINARY,
       {"--installed=i", "--state", "--selection", "s"},
       "checkmedium: --selection needs MEDIUM_DIR"},
      {CHECKMEDIUM_BINARY,
       {"x", "--installed=i", "--owner", "p"},
       "checkmedium: --owner takes no MEDIUM_DIR"},
      {CHECKMEDIUM_BINARY, {"x", "--changed"}, "checkmedium: --changed needs --installed"},
      {CHECKMEDIUM_BINARY, {"--owner", "p"}, "checkmedium: --owner needs --installed"},
      {CHECKMEDIUM_BINARY, {"--installed=i", "--owner"}, "checkmedium: --owner needs PATH"},
      {CHECKMEDIUM_BINARY, {"--installed=i", "--owner="}, "checkmedium: the --owner PATH is empty"},
      {CHECKMEDIUM_BINARY,
       {"--installed=i", "--paths", "Base\t"},
       "checkmedium: --paths needs MODULE<TAB>PACKAGE: two titles and one tab between them"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    ProgramCall call;
    call.program = c.program;
    call.arguments = c.arguments;
    // Relative operands such as "out" resolve inside the scratch directory, so a tool that created
    // its output too early would be caught by the listing below.
    call.directory = dir.path();
    const ProgramRun run = RunProgram(call);
    // Converting to std::string compares the text of the paths; two char pointers would be
    // compared by address.
    const bool mkmedium = std::string(c.program) == MKMEDIUM_BINARY;
    const std::string expected = c.reason + "\n" + (mkmedium ? kMkmediumUsage : kCheckmediumUsage);
    EXPECT_EQ(run.status, 2) << c.reason;
    // Equality rather than a search: a second diagnostic or a missing usage line fails the row.
    EXPECT_EQ(run.err, expected) << Diff(expected, run.err);
    EXPECT_EQ(run.out, "") << c.reason;
    EXPECT_TRUE(dir.List().empty()) << c.reason << ": something was written";
  }
}

}  // namespace
