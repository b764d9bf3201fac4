// CD-ROM images written by mkmedium --iso, read back without mounting as a
// system would present them: with Rock Ridge names, and with the plain
// ISO 9660 names (01.TOC;1, 02TAR.Z;1) a disc shows without them. The
// installer on the image loads the medium from what comes out.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const char kManifest[] =
    "title Image Distribution\n"
    "module Programs [all]\n"
    "  required \"Program directory\" 02: bin\n"
    "  optional \"Tools\" 02: bin/...\n"
    "  optional \"Data\" 03: share/data\n";

class MediumImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(XORRISO_PROGRAM).empty()) GTEST_SKIP() << "xorriso is not installed";
    dir.Write("staging/bin/tool", "#!/bin/sh\necho tool\n");
    dir.Write("staging/bin/sub/helper", "helper");
    dir.Write("staging/share/data", "data");
    dir.Write("m.manifest", kManifest);
  }

  ProgramRun Mkmedium(std::vector<std::string> arguments,
                      const std::string& search_path = "/usr/local/bin:/usr/bin:/bin") {
    ProgramCall call;
    call.program = MKMEDIUM_BINARY;
    call.arguments = std::move(arguments);
    call.directory = dir.path();
    call.environment = {{"PATH", search_path}};
    return RunProgram(call);
  }

  // Extracts the image into `into` with xorriso; `reading` chooses the
  // names.
  void Extract(const std::string& image, const std::string& into,
               const std::vector<std::string>& reading) {
    ProgramCall call;
    call.program = XORRISO_PROGRAM;
    call.arguments = reading;
    call.arguments.insert(call.arguments.end(),
                          {"-osirrox", "on", "-indev", dir / image, "-extract", "/", dir / into});
    call.directory = dir.path();
    const ProgramRun run = RunProgram(call);
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // Loads everything from the medium in `medium` with the installer found
  // there, into a fresh install directory `into`.
  void LoadFrom(const std::string& medium, const std::string& into) {
    ProgramCall call;
    call.program = dir / (medium + "/" + installer_name);
    call.arguments = {"-load"};
    call.directory = dir.path();
    call.input = dir / medium + "\n" + dir / into + "\n\n\n\n\n";
    const ProgramRun run = RunProgram(call);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Finished loading package(s)"), std::string::npos) << run.out;
    EXPECT_EQ(dir.List(into), (std::vector<std::string>{"bin/", "bin/sub/", "bin/sub/helper",
                                                        "bin/tool", "share/", "share/data"}));
    EXPECT_EQ(dir.Read(into + "/bin/tool"), "#!/bin/sh\necho tool\n");
  }

  ScratchDir dir;
  std::string installer_name = "install";
};

TEST_F(MediumImageTest, RockRidgeKeepsNamesAndTheExecutableBit) {
  const ProgramRun made = Mkmedium({"--iso=m.iso", "m.manifest", "staging", "medium"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  Extract("m.iso", "disc", {});
  EXPECT_EQ(dir.List("disc"),
            (std::vector<std::string>{"00.sum", "01.toc", "02.tar", "03.tar", "install"}));
  struct stat info {};
  ASSERT_EQ(stat((dir / "disc/install").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0555, 0555u);
  EXPECT_EQ(info.st_uid, 0u);
  LoadFrom("disc", "inst");
}

// Without Rock Ridge and Joliet the names are the ISO 9660 ones, upper
// case with a version number; a gzip medium so presented loads too, and
// passes checkmedium clean.
TEST_F(MediumImageTest, PlainIsoNamesOfPlainAndCompressedMediaLoad) {
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> names;
  } cases[] = {
      {{}, {"00.SUM;1", "01.TOC;1", "02.TAR;1", "03.TAR;1", "INSTALL.;1"}},
      {{"--gzip"}, {"00.SUM;1", "01.TOC;1", "02TAR.Z;1", "03TAR.Z;1", "INSTALL.;1"}},
  };
  int run = 0;
  for (const auto& c : cases) {
    const std::string n = std::to_string(run++);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(),
                     {"--iso=m" + n + ".iso", "m.manifest", "staging", "medium" + n});
    const ProgramRun made = Mkmedium(arguments);
    ASSERT_EQ(made.status, 0) << made.err;
    Extract("m" + n + ".iso", "plain" + n, {"-read_fs", "ecma119", "-ecma119_map", "unmapped"});
    ASSERT_EQ(dir.List("plain" + n), c.names);
    // The list names the files as written (install, 02tar.z): each is
    // found under its plain name.
    ProgramCall check;
    check.program = CHECKMEDIUM_BINARY;
    check.arguments = {"plain" + n};
    check.directory = dir.path();
    const ProgramRun checked = RunProgram(check);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_EQ(checked.out, "");
    installer_name = "INSTALL.;1";
    LoadFrom("plain" + n, "inst" + n);
  }
}

// A refusal of the image comes before anything is written.
TEST_F(MediumImageTest, RefusesAnImageItCannotWriteBeforeWritingTheMedium) {
  dir.Write("medium/notes", "kept");
  ASSERT_EQ(symlink("medium", (dir / "to_medium").c_str()), 0);
  const struct {
    std::vector<std::string> arguments;
    std::string search_path;
    std::string refusal;
  } cases[] = {
      {{"--iso=m.iso"},
       dir / "nowhere",
       "mkmedium: --iso needs xorriso, which is not on PATH (on Debian: apt-get install "
       "xorriso)\n"},
      {{"--iso=medium/m.iso"},
       "/usr/bin:/bin",
       "mkmedium: --iso: the image " + (dir / "medium/m.iso") + " would lie inside the medium " +
           (dir / "medium") + "\n"},
      {{"--iso=to_medium/m.iso"},
       "/usr/bin:/bin",
       "mkmedium: --iso: the image " + (dir / "to_medium/m.iso") + " would lie inside the medium " +
           (dir / "medium") + "\n"},
      {{"--iso=missing/m.iso"},
       "/usr/bin:/bin",
       "mkmedium: --iso: " + (dir / "missing") + ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"m.manifest", "staging", "medium"});
    const ProgramRun made = Mkmedium(arguments, c.search_path);
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.err, c.refusal);
    EXPECT_EQ(dir.List("medium"), std::vector<std::string>{"notes"});
    EXPECT_FALSE(dir.Exists("m.iso"));
  }
}

// When xorriso itself fails, its report follows mkmedium's line, and no
// image, medium or scratch directory is left.
TEST_F(MediumImageTest, AFailingXorrisoLeavesNoImage) {
  dir.Write("bin/xorriso",
            "#!/bin/sh\necho 'xorriso 9 : RockRidge filesystem manipulator' >&2\n"
            "echo 'xorriso : FAILURE : disc full' >&2\nexit 5\n");
  ASSERT_EQ(chmod((dir / "bin/xorriso").c_str(), 0755), 0);
  const ProgramRun made =
      Mkmedium({"--iso=m.iso", "m.manifest", "staging", "medium"}, dir / "bin" + ":/usr/bin:/bin");
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.err, "mkmedium: " + (dir / "bin/xorriso") + " failed writing the image " +
                          (dir / "m.iso") + ":\nxorriso : FAILURE : disc full\n");
  EXPECT_FALSE(dir.Exists("medium"));
  for (const std::string& name : dir.List()) EXPECT_FALSE(name.starts_with(".")) << name;
  EXPECT_FALSE(dir.Exists("m.iso"));
}

}  // namespace
