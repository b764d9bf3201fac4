// Media written by mkmedium under every naming convention carry a checksum
// list that sha256sum -c accepts, and pass checkmedium clean; damaged media
// and damaged install trees are named, and the installer refuses a damaged
// archive before extracting from it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// The packages name five paths in all: bin, bin/tool, bin/tool.cfg, lib/big.dat and README. The
// summaries expected below count them. Both modules default to all, so a load with the default
// answers installs everything, and the volumes 02 and 03 give two archives to damage in turn.
const char kManifest[] =
    "title Integrity\n"
    "module Programs [all]\n"
    "  required \"Program directory\" 02: bin\n"
    "  optional \"Tool\" 02: bin/tool bin/tool.cfg\n"
    "  optional \"Library\" 03: lib/big.dat\n"
    "module Notes [all]\n"
    "  required \"Read me\" 03: README\n";

// The installer's words exactly as it prints them, spelling included, since the output is compared
// with this text.
const char kFailed[] =
    "\nAn error has occured during loading.\n"
    "Remove the packages(s) from disk, fix any\n"
    "reported errors, and re-run the install procedure.\n"
    "\nExiting...\n";

// The directory matters to the results: checkmedium prints relative paths as they were given, so
// the expected messages hold only when it runs from the scratch directory.
ProgramRun Checkmedium(const std::vector<std::string>& arguments, const std::string& directory) {
  ProgramCall call;
  call.program = CHECKMEDIUM_BINARY;
  call.arguments = arguments;
  call.directory = directory;
  return RunProgram(call);
}

// SetUp stops short of making a medium, because the tests choose their own options; each calls
// Make before Load or Flip.
class Integrity : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("staging/bin/tool", "tool\n");
    dir.Write("staging/bin/tool.cfg", "setting = 1\n");
    // Large enough that a cut to 4096 bytes is plainly a change of size.
    dir.Write("staging/lib/big.dat", std::string(100000, 'b'));
    dir.Write("staging/README", "read me\n");
    dir.Write("m.manifest", kManifest);
  }
  // May be called again in the same test: mkmedium then writes over the medium of the call before,
  // with other options if need be.
  void Make(const std::vector<std::string>& options) {
    ProgramCall make;
    make.program = MKMEDIUM_BINARY;
    make.arguments = options;
    make.arguments.insert(make.arguments.end(), {"m.manifest", "staging", "medium"});
    make.directory = dir.path();
    const ProgramRun made = RunProgram(make);
    ASSERT_EQ(made.status, 0) << made.err;
  }
  // Loads with the default answers.
  ProgramRun Load() {
    ProgramCall call;
    call.arguments = {"-load"};
    call.directory = dir.path();
    // The medium and the install directory, then six empty lines, each taking the default of a
    // question.
    call.input = dir / "medium" + "\n" + dir / "inst" + "\n\n\n\n\n\n\n";
    return RunProgram(call);
  }
  // The offset has to lie within the file. Changing one bit keeps the length, so the size gives
  // nothing away.
  void Flip(const std::string& file, std::size_t offset) {
    std::string bytes = dir.Read(file);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] = static_cast<char>(bytes[offset] ^ 0x01);
    dir.Write(file, bytes);
  }
  ScratchDir dir;
};

// One naming convention: the options that make mkmedium follow it, and the name its checksum list
// then has to carry.
struct Form {
  const char* name;
  std::vector<std::string> options;
  const char* list;
  // Lets a failing test print the form's short name in place of the raw bytes of the struct.
  friend void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }
};

class EveryConvention : public Integrity, public ::testing::WithParamInterface<Form> {};

// sha256sum -c checks the medium with the list under its own name; the
// medium passes checkmedium clean, loads, and the installed tree matches.
TEST_P(EveryConvention, PassesCleanAndSha256sumAgrees) {
  Make(GetParam().options);
  ProgramCall sums;
  sums.program = "/bin/sh";
  // The list's name is handed to the shell as $0 and used in quotes, because the semicolon in a
  // name such as 00.sum;1 would otherwise end the command. --strict makes badly formed lines fail
  // too.
  sums.arguments = {"-c", "sha256sum --strict -c \"$0\"", GetParam().list};
  // The list names its files without a directory, so sha256sum has to run inside the medium.
  sums.directory = dir / "medium";
  const ProgramRun checked = RunProgram(sums);
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  // Shows that at least one file was really checked.
  EXPECT_NE(checked.out.find(": OK\n"), std::string::npos);
  EXPECT_EQ(checked.out.find("FAILED"), std::string::npos) << checked.out;

  const ProgramRun medium = Checkmedium({"medium"}, dir.path());
  EXPECT_EQ(medium.status, 0) << medium.out << medium.err;
  EXPECT_EQ(medium.out, "");

  ASSERT_EQ(Load().status, 0);
  const ProgramRun installed = Checkmedium({"medium", "--installed", "inst"}, dir.path());
  EXPECT_EQ(installed.status, 0) << installed.out;
  // A load straight from the medium has to match it in all five paths, times included.
  EXPECT_EQ(installed.out, "checkmedium: 5 installed path(s) compared, 0 differ, 0 absent\n");
}

// The list follows the table of contents in case and suffix: 01.TOC;1 gives 00.SUM;1. The form's
// name becomes part of the test's name, so it may hold only letters, digits and underscores and
// has to be unique.
INSTANTIATE_TEST_SUITE_P(
    Media, EveryConvention,
    ::testing::Values(
        Form{"toc", {}, "00.sum"}, Form{"toc_semicolon", {"--toc=01.toc;1"}, "00.sum;1"},
        Form{"toc_dash", {"--toc=01.toc-1"}, "00.sum-1"}, Form{"TOC", {"--toc=01.TOC"}, "00.SUM"},
        Form{"TOC_semicolon", {"--toc=01.TOC;1"}, "00.SUM;1"},
        Form{"TOC_dash", {"--toc=01.TOC-1"}, "00.SUM-1"}, Form{"gzip", {"--gzip"}, "00.sum"},
        Form{"gzip_TAR_Z", {"--gzip=TAR.Z", "--toc=01.TOC;1"}, "00.SUM;1"}),
    [](const ::testing::TestParamInfo<Form>& form) { return std::string(form.param.name); });

TEST(SampleMedia, PassClean) {
  for (const std::string& medium :
       {std::string(SAMPLE_MEDIUM_DIR), std::string(SAMPLE_MEDIUM_DIR) + "-gzip"}) {
    // Run from the root directory, so SAMPLE_MEDIUM_DIR has to be an absolute path.
    const ProgramRun run = Checkmedium({medium}, "/");
    EXPECT_EQ(run.status, 0) << medium << run.out << run.err;
    EXPECT_EQ(run.out, "") << medium;
  }
}

// A flipped byte inside an archive, plain or compressed: checkmedium names
// the archive, and the installer fails with nothing installed, whichever
// archive it is (the first read, or one read after another was staged).
TEST_F(Integrity, FlippedByteIsFoundBeforeExtraction) {
  for (const bool gzip : {false, true}) {
    for (const std::string volume : {"02", "03"}) {
      SCOPED_TRACE((gzip ? "gzip " : "plain ") + volume);
      // The tree of the round before has to go, since the last check of each round wants nothing
      // installed.
      std::filesystem::remove_all(dir / "inst");
      // Making the medium anew also undoes the flip of the round before, so exactly one archive is
      // damaged at a time.
      Make(gzip ? std::vector<std::string>{"--gzip"} : std::vector<std::string>{});
      // The two names are built differently: 02.tar when plain, but 02tar.z, without a dot, when
      // compressed.
      const std::string archive = "medium/" + volume + (gzip ? "tar.z" : ".tar");
      // The compressed archive can be very short, so its offset is small, though beyond the fixed
      // 10 bytes of a gzip header. The plain one is hit behind its first two 512-byte blocks.
      Flip(archive, gzip ? 40 : 1024 + 3);
      // The messages name the line of the checksum list, where archive 02 stands second and 03
      // third.
      const std::string line = volume == "02" ? "2" : "3";

      const ProgramRun check = Checkmedium({"medium"}, dir.path());
      EXPECT_EQ(check.status, 1);
      EXPECT_NE(
          check.out.find(
              archive + ": checksum does not match the medium's list medium/00.sum:" + line + "\n"),
          std::string::npos)
          << check.out;

      const ProgramRun load = Load();
      EXPECT_EQ(load.status, 1);
      // Nothing may stand between the waiting message and the failure text, so no package was
      // reported as loaded.
      EXPECT_TRUE(
          load.out.ends_with(std::string("Loading package(s), Please wait...\n\n") + kFailed))
          << load.out;
      // The installer was given absolute paths and prints them so, while checkmedium above named
      // the same archive relatively.
      EXPECT_EQ(load.err, dir / archive + ": checksum does not match the medium's list " +
                              (dir / "medium/00.sum") + ":" + line + "\n");
      // This holds for a damaged 03 as well: the sound archive 02 must not have been extracted
      // before 03 was checked.
      EXPECT_EQ(dir.List("inst"), std::vector<std::string>{});
    }
  }
}

// A truncated and a changed installed file are named; paths not installed
// are counted apart unless asked to count as problems.
TEST_F(Integrity, InstalledTreeDifferencesAreNamed) {
  Make({});
  ASSERT_EQ(Load().status, 0);
  // The times the load gave them, to put back with the contents.
  struct stat big {}, tool {};
  // Read before the files are overwritten, because writing gives them new times.
  ASSERT_EQ(::stat((dir / "inst/lib/big.dat").c_str(), &big), 0);
  ASSERT_EQ(::stat((dir / "inst/bin/tool").c_str(), &tool), 0);
  // The same letters, only fewer, so the size is what has to be reported.
  dir.Write("inst/lib/big.dat", std::string(4096, 'b'));
  // The same length as the original five bytes, so only comparing the contents can find it.
  dir.Write("inst/bin/tool", "TOOL\n");
  ASSERT_EQ(std::remove((dir / "inst/README").c_str()), 0);

  const ProgramRun run = Checkmedium({"medium", "--installed", "inst"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "inst/bin/tool: contents differ from the member in medium/02.tar\n"
            "inst/lib/big.dat: 4096 bytes, the table of contents says 100000 (medium/01.toc:6)\n"
            "checkmedium: 5 installed path(s) compared, 2 differ, 1 absent (not counted as "
            "problems)\n");

  dir.Write("inst/lib/big.dat", std::string(100000, 'b'));
  dir.Write("inst/bin/tool", "tool\n");
  // The same contents written anew, with the times the load gave them.
  const timespec big_times[2] = {big.st_atim, big.st_mtim};
  // utimensat takes the access time first and the modification time second, as in the pair above.
  const timespec tool_times[2] = {tool.st_atim, tool.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "inst/lib/big.dat").c_str(), big_times, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "inst/bin/tool").c_str(), tool_times, 0), 0);
  // Only README is still missing, and an absent path alone leaves the status at 0.
  const ProgramRun absent = Checkmedium({"medium", "--installed", "inst"}, dir.path());
  EXPECT_EQ(absent.status, 0) << absent.out;
  // With --absent-is-problem the same tree fails and the path gets a line of its own. The options
  // also stand before the medium here, one of them joined with an equals sign.
  const ProgramRun strict =
      Checkmedium({"--installed=inst", "--absent-is-problem", "medium"}, dir.path());
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.out,
            "inst/README: absent\n"
            "checkmedium: 5 installed path(s) compared, 0 differ, 1 absent\n");
}

// A hand-made medium: archives that disagree with the table of contents,
// members unsafe to extract as root, an archive under another convention's
// name, a list line for a file that is not there.
TEST(HandMadeMedium, ProblemsAndWarningsAreNamed) {
  ScratchDir dir;
  dir.Write("s/a/file", "12345");
  dir.Write("s/a/extra", "x");
  dir.Write("s/a/su", "#!/bin/sh\n");
  // The leading 4 is the set-user-ID bit, which the check has to warn about.
  ASSERT_EQ(chmod((dir / "s/a/su").c_str(), 04755), 0);
  // Seen from the directory a, one step up is the install directory and the second leaves it.
  ASSERT_EQ(symlink("../../etc/passwd", (dir / "s/a/out").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "s/a/fifo").c_str(), 0644), 0);
  ProgramCall tar;
  tar.program = "/bin/sh";
  // Only 02.tar gets a true line in the list, which is why 01.toc is reported as not named. The
  // padded zero makes a line of the right form, 64 digits, for gone.nls, which does not exist. The
  // owner 1000 is given to 02.tar alone, and 03.TAR is in capitals while the table of contents is
  // in small letters.
  tar.arguments = {"-c",
                   "mkdir medium && cd s && /bin/tar cf ../medium/02.tar --owner=1000 "
                   "--group=1000 a/file a/extra a/su a/out a/fifo && /bin/tar cf ../medium/03.TAR "
                   "a/extra && cd ../medium && sha256sum 02.tar > 00.sum && echo "
                   "\"$(printf '%064d' 0)  gone.nls\" >> 00.sum"};
  tar.directory = dir.path();
  ASSERT_EQ(RunProgram(tar).status, 0);
  std::string toc = "   Hand made\n01 * A Everything\n";
  // Builds one line of the table in fixed columns; F stands for a file and D for a directory. The
  // paths used here are short enough that no line reaches the 128 bytes of the buffer, where it
  // would be cut.
  const auto entry = [](char kind, const char* volume, const char* size, const char* path) {
    char line[128];
    std::snprintf(line, sizeof line, "01 %c O %-54s    %s %-12s%s\n", kind, "All", volume, size,
                  path);
    return std::string(line);
  };
  // Each entry but two is wrong in its own way: a/file gives 4 bytes for 5, a/su is called a
  // directory, a/missing is in no archive, and a/extra sits in an archive under the wrong name.
  // The entries for a/out and a/fifo are there so that these members are not reported as unnamed.
  toc += entry('F', "02", "4", "a/file") + entry('D', "02", "0", "a/su") +
         entry('F', "02", "0", "a/missing") + entry('F', "02", "0", "a/out") +
         entry('F', "02", "0", "a/fifo") + entry('F', "03", "1", "a/extra");
  dir.Write("medium/01.toc", toc);

  const ProgramRun run = Checkmedium({"medium"}, dir.path());
  EXPECT_EQ(run.status, 1);
  // The whole output is compared, so the order counts too: the members of 02.tar as the archive
  // holds them, then the entry that found no member.
  EXPECT_EQ(run.out,
            "medium/01.toc: warning: the checksum list medium/00.sum does not name it\n"
            "medium/01.toc:3: a/file has 5 bytes in medium/02.tar, the table of contents says 4\n"
            "medium/02.tar: member a/extra: warning: no entry names it: loading never extracts "
            "it\n"
            "medium/02.tar: member a/su: warning: set-user-ID\n"
            "medium/01.toc:4: a/su is a regular file in medium/02.tar, the table of contents "
            "says a directory\n"
            "medium/02.tar: member a/fifo: warning: a FIFO\n"
            "medium/01.toc:5: a/missing is missing from medium/02.tar\n"
            "medium/02.tar: warning: 5 member(s) not owned by root, extracted as root with "
            "that owner; the first: a/file (1000:1000)\n"
            "medium/03.tar: missing, named by medium/01.toc:8 (the medium holds 03.TAR, which "
            "the installer does not read beside medium/01.toc)\n"
            // A link is judged once every link of the product is known.
            "medium/02.tar: member a/out: warning: a symbolic link to ../../etc/passwd, which "
            "leads out of the install directory\n"
            "medium/00.sum:2: gone.nls is not on the medium\n")
      << run.out;
}

TEST(CheckmediumCommandLine, UsageHelpAndVersion) {
  ScratchDir dir;
  const ProgramRun none = Checkmedium({}, dir.path());
  // Status 2 stands for a wrong command line or no medium to check, and 1 for problems found on a
  // medium.
  EXPECT_EQ(none.status, 2);
  // The first 40 characters are the message, its newline and the word Usage; the rest of the usage
  // text is left open.
  EXPECT_EQ(none.err.substr(0, 40), "checkmedium: MEDIUM_DIR is missing\nUsage");
  EXPECT_EQ(Checkmedium({"--bogus", "x"}, dir.path()).status, 2);
  // --absent-is-problem has a meaning only together with --installed, so alone it is refused.
  EXPECT_EQ(Checkmedium({"x", "--absent-is-problem"}, dir.path()).status, 2);
  const ProgramRun missing = Checkmedium({"nowhere"}, dir.path());
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "checkmedium: nowhere: No such file or directory\n");
  // The scratch directory exists but is empty: being a directory is not enough to be a medium.
  const ProgramRun empty = Checkmedium({"."}, dir.path());
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.err.find("no table of contents"), std::string::npos);

  const ProgramRun help = Checkmedium({"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  // Help that was asked for goes to standard output with status 0, unlike the usage text after a
  // mistake, which goes to standard error.
  EXPECT_EQ(help.out.substr(0, 18), "Usage: checkmedium");
  const ProgramRun version = Checkmedium({"--version"}, dir.path());
  EXPECT_EQ(version.status, 0);
  // The 12 characters end with the blank before the version, so the number can change without
  // touching the test.
  EXPECT_EQ(version.out.substr(0, 12), "checkmedium ");
}

}  // namespace
