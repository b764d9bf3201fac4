// Media written by mkmedium load one package at a time: a package spread
// over two lines and two volumes is one package, and files hard-linked in
// the staging tree load in either package alone. Staging links that lead
// out of the tree, and an output directory inside it, are refused.

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// Package 1 spans volumes 02 and 03, with two paths on its first line;
// packages 2 and 3 hold the two names of one file.
const char kManifest[] =
    "title Packages\n"
    "module Everything [none]\n"
    "  optional \"Pkg\" 02: a/x a/y\n"
    "  optional \"Pkg\" 03: b/z\n"
    "  optional \"One\" 02: h/one\n"
    "  optional \"Two\" 02: h/two\n";

class MkmediumPackages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("staging/a/x", "x");
    dir.Write("staging/a/y", "y");
    dir.Write("staging/b/z", "z");
    dir.Write("staging/h/one", "the same file\n");
    ASSERT_EQ(link((dir / "staging/h/one").c_str(), (dir / "staging/h/two").c_str()), 0);
    dir.Write("m.manifest", kManifest);
  }
  ProgramRun Make(const std::vector<std::string>& operands) {
    ProgramCall make;
    make.program = MKMEDIUM_BINARY;
    make.arguments = operands;
    make.directory = dir.path();
    return RunProgram(make);
  }
  // Loads the package numbers `answer` into a fresh `into`.
  ProgramRun Load(const std::string& answer, const std::string& into) {
    ProgramCall call;
    call.arguments = {"-load"};
    call.directory = dir.path();
    call.input = dir / "medium" + "\n" + dir / into + "\n\n" + answer + "\n\n\n\n";
    call.program = dir / "medium/install";
    return RunProgram(call);
  }
  ScratchDir dir;
};

TEST_F(MkmediumPackages, EachPackageLoadsAlone) {
  const ProgramRun made = Make({"m.manifest", "staging", "medium"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramCall check;
  check.program = CHECKMEDIUM_BINARY;
  check.arguments = {"medium"};
  check.directory = dir.path();
  const ProgramRun checked = RunProgram(check);
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_EQ(checked.out, "");

  const struct {
    const char* answer;
    std::vector<std::string> installed;
  } cases[] = {
      {"1", {"a/", "a/x", "a/y", "b/", "b/z"}},
      {"2", {"h/", "h/one"}},
      {"3", {"h/", "h/two"}},
  };
  for (const auto& c : cases) {
    const std::string into = std::string("inst") + c.answer;
    const ProgramRun load = Load(c.answer, into);
    EXPECT_EQ(load.status, 0) << c.answer << load.out << load.err;
    EXPECT_EQ(dir.List(into), c.installed) << c.answer;
  }
  EXPECT_EQ(dir.Read("inst3/h/two"), "the same file\n");
}

TEST_F(MkmediumPackages, RefusesToReadOrWriteOutsideItsPlace) {
  dir.Write("outside/secret", "secret");
  ASSERT_EQ(symlink("../outside", (dir / "staging/etclink").c_str()), 0);
  dir.Write("out.manifest", "title T\nmodule M [all]\n  optional \"P\" 02: a/x etclink/secret\n");
  const ProgramRun out = Make({"out.manifest", "staging", "medium"});
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.err,
            "out.manifest:3: 'etclink/secret' passes through a link that leads out of "
            "the staging tree " +
                (dir / "staging") + "; nothing outside it is read\n");
  EXPECT_FALSE(dir.Exists("medium"));

  const ProgramRun inside = Make({"m.manifest", "staging", "staging/medium"});
  EXPECT_EQ(inside.status, 1);
  EXPECT_EQ(inside.err, "mkmedium: staging/medium lies inside the staging tree " +
                            (dir / "staging") + "; the medium would be staged into itself\n");
  EXPECT_FALSE(dir.Exists("staging/medium"));
}

}  // namespace
