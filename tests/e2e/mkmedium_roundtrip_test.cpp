// Media written by mkmedium, in every naming convention and compressed
// form, are loaded, verified and removed by the real installer; the
// install directory then holds exactly the chosen part of the staging tree.

#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// Three modules: the first taken whole by default, its program directory
// required, one package over two volumes, names that mean something to a
// shell or to tar (a backslash sequence that tar would unquote); the second not taken by default;
// the third only a required line, so it is never asked about.
const char kManifest[] =
    "# A medium for the round trip.\n"
    "title Round Trip Distribution, Release 1\n"
    "module Programs [all]\n"
    "  required \"Program directory\" 02: bin\n"
    "  optional \"Tool\" 02: bin/tool bin/tool.cfg\n"
    "  optional \"Odd names\" 02: bin/-rf \"bin/it's\" bin/a;b bin/$HOME bin/tab\\tname\n"
    "  optional \"Library\" 03: lib/big.dat\n"
    "  optional \"Library\" 02: lib/index\n"
    "module Extras [none]\n"
    "  optional \"Documents\" 03: share/doc/readme\n"
    "module Notes [all]\n"
    "  required \"Read me\" 03: README\n";

// What loading with the default answers brings: the chosen paths and the
// directories above them.
const std::vector<std::string> kLoaded = {
    "README",         "bin/",     "bin/$HOME",    "bin/-rf", "bin/a;b",     "bin/it's",
    "bin/tab\\tname", "bin/tool", "bin/tool.cfg", "lib/",    "lib/big.dat", "lib/index"};
// What removal leaves: required entries, and directories no entry names.
const std::vector<std::string> kAfterRemoval = {"README", "bin/", "lib/"};

struct MediumForm {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> files;  // the medium's files, the installer among them
  friend void PrintTo(const MediumForm& form, std::ostream* os) { *os << form.name; }
};

class MkmediumRoundTrip : public ::testing::TestWithParam<MediumForm> {
 protected:
  void SetUp() override {
    for (const std::string& file : kLoaded) {
      if (file.back() != '/') dir.Write("staging/" + file, "content of " + file + "\n");
    }
    dir.Write("staging/bin/unlisted", "not on the medium");
    dir.Write("staging/share/doc/readme", "documents");
  }

  // Runs the installer in `mode` with `input` after the mount point and
  // install directory answers.
  ProgramRun Install(const std::string& mode, const std::string& input) {
    ProgramCall call;
    call.arguments = {mode};
    call.directory = dir.path();
    call.input = dir / "medium" + "\n" + dir / "inst" + "\n" + input;
    call.program = dir / "medium/install";  // the copy mkmedium put there
    return RunProgram(call);
  }

  ScratchDir dir;
};

TEST_P(MkmediumRoundTrip, LoadVerifyAndRemove) {
  dir.Write("m.manifest", kManifest);
  ProgramCall make;
  make.program = MKMEDIUM_BINARY;
  make.arguments = GetParam().options;
  make.arguments.insert(make.arguments.end(), {"m.manifest", "staging", "medium"});
  make.directory = dir.path();
  const ProgramRun made = RunProgram(make);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err,
            "mkmedium: warning: 'bin/unlisted' is in the staging tree, but no manifest line "
            "names it\n");
  ASSERT_EQ(dir.List("medium"), GetParam().files);

  // Load: create the install directory, the default of both asked
  // modules, confirm, no listing.
  const ProgramRun load = Install("-load", "\n\n\n\n\n");
  ASSERT_EQ(load.status, 0) << load.out << load.err;
  EXPECT_NE(load.out.find("Finished loading package(s)"), std::string::npos) << load.out;
  EXPECT_EQ(dir.List("inst"), kLoaded);
  for (const std::string& file : kLoaded) {
    if (file.back() != '/') {
      EXPECT_EQ(dir.Read("inst/" + file), dir.Read("staging/" + file)) << file;
    }
  }

  const ProgramRun verify = Install("-verify", "\n\n\n");
  ASSERT_EQ(verify.status, 0) << verify.out << verify.err;
  EXPECT_NE(verify.out.find("Number of missing files: none\n"
                            "Number of missing directories: none\n"),
            std::string::npos)
      << verify.out;

  const ProgramRun remove = Install("-remove", "\n\n\n\n");
  ASSERT_EQ(remove.status, 0) << remove.out << remove.err;
  EXPECT_NE(remove.out.find("Finished removing package(s)"), std::string::npos) << remove.out;
  EXPECT_EQ(dir.List("inst"), kAfterRemoval);
}

INSTANTIATE_TEST_SUITE_P(
    EveryForm, MkmediumRoundTrip,
    ::testing::Values(
        MediumForm{"toc", {}, {"00.sum", "01.toc", "02.tar", "03.tar", "install"}},
        MediumForm{"toc_semicolon",
                   {"--toc=01.toc;1"},
                   {"00.sum;1", "01.toc;1", "02.tar;1", "03.tar;1", "install"}},
        MediumForm{"toc_dash",
                   {"--toc=01.toc-1"},
                   {"00.sum-1", "01.toc-1", "02.tar-1", "03.tar-1", "install"}},
        MediumForm{"TOC", {"--toc=01.TOC"}, {"00.SUM", "01.TOC", "02.TAR", "03.TAR", "install"}},
        MediumForm{"TOC_semicolon",
                   {"--toc", "01.TOC;1"},
                   {"00.SUM;1", "01.TOC;1", "02.TAR;1", "03.TAR;1", "install"}},
        MediumForm{"TOC_dash",
                   {"--toc=01.TOC-1"},
                   {"00.SUM-1", "01.TOC-1", "02.TAR-1", "03.TAR-1", "install"}},
        MediumForm{"gzip_tar_z", {"--gzip"}, {"00.sum", "01.toc", "02tar.z", "03tar.z", "install"}},
        MediumForm{"gzip_tar_Z",
                   {"--gzip=tar.Z", "--toc=01.TOC-1"},
                   {"00.SUM-1", "01.TOC-1", "02tar.Z", "03tar.Z", "install"}},
        MediumForm{"gzip_TAR_Z",
                   {"--gzip=TAR.Z", "--toc=01.toc;1"},
                   {"00.sum;1", "01.toc;1", "02TAR.Z", "03TAR.Z", "install"}}),
    [](const ::testing::TestParamInfo<MediumForm>& form) { return std::string(form.param.name); });

// A refusal names the manifest line on the error stream, exits with status
// 1, and leaves no medium and nothing beside it.
TEST(MkmediumRefusal, NamesTheLineAndWritesNothing) {
  ScratchDir dir;
  dir.Write("staging/a", "a");
  dir.Write("m.manifest", "title T\nmodule M [all]\n  optional \"A\" 02: a ../etc/passwd\n");
  ProgramCall make;
  make.program = MKMEDIUM_BINARY;
  make.arguments = {"m.manifest", "staging", "medium"};
  make.directory = dir.path();
  const ProgramRun run = RunProgram(make);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "m.manifest:3: the path '../etc/passwd' climbs out with '..'\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"m.manifest", "staging/", "staging/a"}));
}

}  // namespace
