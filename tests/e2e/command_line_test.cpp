// Transcripts of the command line: usage, invalid options, help paging,
// the table-of-contents argument.

#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::Diff;
using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const std::string kUsage = "Usage: install <-help | -load | -remove | -verify>\n";
const std::string kTooMany = "too many arguments\n";
const std::string kRemovalWarning =
    "\nUsing the '-remove' option will delete the specified package(s)\n"
    "without confirmation.  If you have write access to all or part\n"
    "of the installation, you have the ability to remove the package(s).\n"
    "Packages removed with this option can be restored from CD-ROM or tape\n"
    "with the install procedure using the '-load' option.\n";

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string expected;
  friend void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, PrintsAndExitsWithStatusZero) {
  ScratchDir scratch;
  ProgramCall call;
  call.arguments = GetParam().arguments;
  call.directory = scratch.path();
  call.environment["TMPDIR"] = scratch.path();
  const ProgramRun run = RunProgram(call);
  EXPECT_EQ(run.out, GetParam().expected) << Diff(GetParam().expected, run.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(scratch.List().empty()) << "working files left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CommandLine,
    ::testing::Values(
        CommandLineCase{"NoArgument", {}, kUsage},
        CommandLineCase{"CapitalisedOption", {"-LOAD"}, "invalid option: -LOAD\n" + kUsage},
        CommandLineCase{"InvalidWithMore",
                        {"-x", "a"},
                        "invalid option: -x\n" + kTooMany + kUsage},
        CommandLineCase{"VerifyWithMore", {"-verify", "a"}, kTooMany + kUsage},
        CommandLineCase{"RemoveWithMore", {"-remove", "a"}, kRemovalWarning + kTooMany + kUsage}),
    [](const ::testing::TestParamInfo<CommandLineCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
