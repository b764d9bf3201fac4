// checkmedium on media changed by someone hostile: list names that lead
// out of the medium, archives that are links to devices, FIFOs named in
// the list. Nothing outside the medium is opened, so the findings are the
// same whether a checksum is right or wrong, and no run blocks.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "checksums/sha256.h"
#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// Builds a small medium with mkmedium, changes it in one way at a time and checks what checkmedium
// prints and how it exits. SetUp writes the staging tree, the manifest and a file beside the
// medium; Make builds the medium from them, and Check runs the program from the scratch directory.
// A change has to follow Make, which deletes the old medium first. One test walks a table of
// changes, the other compares two runs that differ only in the checksums of the added lines.
const char kManifest[] =
    "title Hostile\n"
    "module Programs [all]\n"
    "  optional \"Tool\" 02: bin/tool\n"
    "  optional \"Data\" 03: share/data\n";

// The list mkmedium writes names 01.toc, 02.tar, 03.tar and install: a
// line appended is line 5.
const std::string kZeros(64, '0');

// The members are public because the changes in the table reach them through a HostileMedium&:
// from the derived class that TEST_F makes, protected members would not be accessible through a
// reference to the base.
class HostileMedium : public ::testing::Test {
 public:
  void SetUp() override {
    dir.Write("staging/bin/tool", "tool\n");
    dir.Write("staging/share/data", "data\n");
    dir.Write("m.manifest", kManifest);
    dir.Write("secret", "secret\n");
    Make();
  }
  // Starts from an empty place so that nothing of an earlier change, such as a FIFO or a link, is
  // left in the medium. The staging tree and the manifest stay as SetUp wrote them.
  void Make() {
    std::filesystem::remove_all(dir / "medium");
    ProgramCall make;
    make.program = MKMEDIUM_BINARY;
    make.arguments = {"m.manifest", "staging", "medium"};
    make.directory = dir.path();
    const ProgramRun made = RunProgram(make);
    ASSERT_EQ(made.status, 0) << made.err;
  }
  ProgramRun Check() {
    ProgramCall call;
    call.program = CHECKMEDIUM_BINARY;
    call.arguments = {"medium"};
    call.directory = dir.path();
    // Opening a FIFO for reading waits for a writer, and /dev/zero has no end. The limit turns
    // such a hang into a failed expectation.
    call.timeout_seconds = 20;
    const ProgramRun run = RunProgram(call);
    EXPECT_FALSE(run.timed_out) << run.out;
    return run;
  }
  void Append(const std::string& line) {
    dir.Write("medium/00.sum", dir.Read("medium/00.sum") + line);
  }
  // Removes the old name first, since symlink fails where one exists; a name not there yet is
  // fine. A relative target counts from the directory of the link: "../secret" in medium/ is the
  // secret beside the medium.
  void Link(const std::string& target, const std::string& name) {
    std::remove((dir / name).c_str());
    ASSERT_EQ(symlink(target.c_str(), (dir / name).c_str()), 0) << name;
  }
  ScratchDir dir;
};

struct Change {
  const char* name;
  std::function<void(HostileMedium&)> make;
  std::string finding;  // a line of the findings; empty: none at all
};

TEST_F(HostileMedium, EachChangeIsNamedWithoutOpeningWhatLiesOutside) {
  const Change changes[] = {
      {"archive linked to /dev/zero",
       [](HostileMedium& t) { t.Link("/dev/zero", "medium/02.tar"); },
       "medium/02.tar: leads out of the medium: not read\n"},
      {"archive linked to a file outside",
       [](HostileMedium& t) { t.Link("../secret", "medium/03.tar"); },
       "medium/03.tar: leads out of the medium: not read\n"},
      {"archive linked to a FIFO of the medium",
       [](HostileMedium& t) {
         // The link to this FIFO stays inside the medium, so the finding has to come from the kind
         // of file and not from where the link leads.
         ASSERT_EQ(mkfifo((t.dir / "medium/pipe").c_str(), 0644), 0);
         t.Link("pipe", "medium/02.tar");
       },
       "medium/02.tar: is a FIFO, not a regular file: not read\n"},
      {"list naming a FIFO",
       [](HostileMedium& t) {
         ASSERT_EQ(mkfifo((t.dir / "medium/notes").c_str(), 0644), 0);
         t.Append(kZeros + "  notes\n");
       },
       "medium/00.sum:5: notes is a FIFO, not a regular file: not read\n"},
      {"list naming a file through a link out",
       [](HostileMedium& t) {
         // The listed name up/secret has no ".." in it; that it leads out shows only when the link
         // is followed.
         t.Link("..", "medium/up");
         t.Append(kZeros + "  up/secret\n");
       },
       "medium/00.sum:5: up/secret leads out of the medium: not read\n"},
      {"list naming a device by its path",
       [](HostileMedium& t) { t.Append(kZeros + "  /dev/zero\n"); },
       "medium/00.sum:5: /dev/zero lies outside the medium: not read\n"},
      {"list whose names begin with ./",
       [](HostileMedium& t) {
         std::string list = t.dir.Read("medium/00.sum");
         // The step of 4 passes the whole replacement "  ./". A smaller one could find the same
         // two spaces again and never end: a match at 64 is continued at 68.
         for (std::size_t at = 0; (at = list.find("  ", at)) != std::string::npos; at += 4)
           list.replace(at, 2, "  ./");
         t.dir.Write("medium/00.sum", list);
       },
       ""},
      {"list without a line for an archive",
       [](HostileMedium& t) {
         std::string list = t.dir.Read("medium/00.sum");
         // The checksum stands right before the two spaces, so the line begins 64 characters
         // earlier. Erased are 64 + 9 = 73 characters: the sum, two spaces, the six of "03.tar"
         // and the line end.
         const std::size_t line = list.find("  03.tar\n") - kZeros.size();
         t.dir.Write("medium/00.sum", list.erase(line, kZeros.size() + 9));
       },
       "medium/03.tar: the checksum list medium/00.sum does not name it: the installer refuses to "
       "load from it\n"},
      {"empty list", [](HostileMedium& t) { t.dir.Write("medium/00.sum", ""); },
       "medium/00.sum: names no file: the installer refuses to load from the medium\n"},
      {"list that is a link to nothing", [](HostileMedium& t) { t.Link("gone", "medium/00.sum"); },
       "medium/00.sum: a link to nothing: the installer refuses to load from the medium\n"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Make();
    change.make(*this);
    const ProgramRun run = Check();
    if (change.finding.empty()) {
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_EQ(run.status, 1);
      // Searches for the finding instead of comparing the whole output, so a change may bring
      // further findings with it.
      EXPECT_NE(run.out.find(change.finding), std::string::npos) << run.out;
    }
  }
}

// A line naming a file outside the medium gets the same finding with its
// right checksum as with a wrong one: checkmedium is no way to test a
// guess at another user's file.
TEST_F(HostileMedium, NamesOutsideTheMediumAreNoOracle) {
  const std::string right = installer::checking::FileChecksum(dir / "secret");
  ASSERT_EQ(right.size(), 64u);
  const std::string list = dir.Read("medium/00.sum");
  std::string findings[2];
  for (int wrong = 0; wrong < 2; ++wrong) {
    const std::string sum = wrong != 0 ? kZeros : right;
    dir.Write("medium/00.sum", list);
    Append(sum + "  " + (dir / "secret") + "\n" + sum + "  ../secret\n");
    const ProgramRun run = Check();
    EXPECT_EQ(run.status, 1);
    findings[wrong] = run.out;
  }
  EXPECT_EQ(findings[0], findings[1]);
  // Equality alone would also hold for two empty outputs; this pins what both runs say.
  EXPECT_EQ(findings[0], "medium/00.sum:5: " + (dir / "secret") +
                             " lies outside the medium: not read\n"
                             "medium/00.sum:6: ../secret lies outside the medium: not read\n");
}

}  // namespace
