// What the dialogue and the operations will do with a medium, said before
// a user meets it: mkmedium warns as it writes the medium, and checkmedium
// reports the same of the medium it reads, as problems under --strict. A
// link that reaches its target through another link of the product is no
// cause for a warning.

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

ProgramRun RunTool(const char* program, const std::vector<std::string>& arguments,
               const std::string& directory) {
  ProgramCall call;
  call.program = program;
  call.arguments = arguments;
  call.directory = directory;
  return RunProgram(call);
}

TEST(MediumWarnings, SaidByMkmediumAndByCheckmedium) {
  ScratchDir dir;
  dir.Write("staging/doc/gcc-12-base/README.Bugs", "bugs\n");
  ASSERT_EQ(symlink("gcc-12-base", (dir / "staging/doc/gcc-12").c_str()), 0);
  std::filesystem::create_directory(dir / "staging/doc/cpp");
  ASSERT_EQ(symlink("../gcc-12/README.Bugs", (dir / "staging/doc/cpp/README.Bugs").c_str()), 0);
  dir.Write("m.manifest",
            "title Warnings\n"
            "module Documentation [all]\n"
            "  optional \"Documentation A to L\" 02: doc/gcc-12-base/README.Bugs doc/gcc-12\n"
            "  optional \"C preprocessor\" 02: doc/cpp/README.Bugs\n"
            "  optional \"Bug reports\" 02: doc/gcc-12-base/README.Bugs\n");
  const std::string hidden =
      "warning: the selection summary will not list package 'Documentation A to L' of module "
      "'Documentation' (nor will verification): the summary leaves out an entry whose text "
      "contains its module's title\n";
  const std::string shared =
      "warning: package 'Documentation A to L' of module 'Documentation' and package 'Bug "
      "reports' of module 'Documentation' both install doc/gcc-12-base/README.Bugs: removing "
      "either removes it from both\n";

  const ProgramRun made = RunTool(MKMEDIUM_BINARY, {"m.manifest", "staging", "medium"}, dir.path());
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(made.err, "mkmedium: " + hidden + "mkmedium: " + shared);

  const std::string findings = "medium/01.toc:3: " + hidden + "medium/01.toc:6: " + shared;
  const ProgramRun checked = RunTool(CHECKMEDIUM_BINARY, {"medium"}, dir.path());
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, findings);
  const ProgramRun strict = RunTool(CHECKMEDIUM_BINARY, {"--strict", "medium"}, dir.path());
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.out, findings);
}

}  // namespace
