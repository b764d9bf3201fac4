// Loading checks each archive against the medium's checksum list before
// extracting from it, with real archives, a real sha256sum and a real
// command interpreter.

#include "operations/archive_checksum.h"

#include <gtest/gtest.h>

#include "doubles/test_console.h"
#include "medium/checksum_list.h"
#include "operations/loading.h"
#include "support/scratch.h"
#include "support/toc_builder.h"
#include "system/shell_quote.h"
#include "unit/operations/operations_fixture.h"

namespace installer {
namespace {

using operations_test::ExitStatusOf;
using operations_test::InDirectory;
using operations_test::RecordingRunner;
using testing_support::ScratchDir;
using testing_support::TestConsole;
using testing_support::TocEntry;

const std::string kFinished = "\n\nFinished loading package(s)\n";
const std::string kFailed =
    "\n\nAn error has occured during loading.\n"
    "Remove the packages(s) from disk, fix any\n"
    "reported errors, and re-run the install procedure.\n";

// Runs every command for real and records them too.
class RecordingPosixRunner : public PosixCommandRunner {
 public:
  int RunShell(const std::string& command) override {
    commands.push_back(command);
    return PosixCommandRunner::RunShell(command);
  }
  int StartShell(const std::string& command) override {
    commands.push_back(command);
    started.push_back(command);
    return PosixCommandRunner::StartShell(command);
  }
  std::vector<std::string> started;  // the commands run beside the next
  std::vector<std::string> commands;
  std::size_t Checks() const {
    std::size_t n = 0;
    for (const std::string& c : commands) n += c.starts_with("sum=$(sha256sum") ? 1 : 0;
    return n;
  }
};

struct Medium {
  // Archives `files` (each holding its own name) as `archive`.
  void Archive(const std::string& archive, const std::vector<std::string>& files,
               bool gzip = false) {
    std::string command = "cd " + ShellQuote(staging.path()) + " && /bin/tar cf - --";
    for (const std::string& file : files) {
      staging.Write(file, file + "\n");
      command += " " + ShellQuote(file);
    }
    command += gzip ? " | gzip -n -c > " : " > ";
    command += ShellQuote(medium / archive);
    ASSERT_EQ(runner.RunShell(command), 0);
  }
  // The list as sha256sum writes it for `files` of the medium.
  void List(const std::string& name, const std::vector<std::string>& files) {
    std::string command = "cd " + ShellQuote(medium.path()) + " && sha256sum --";
    for (const std::string& file : files) command += " " + ShellQuote(file);
    ASSERT_EQ(runner.RunShell(command + " > " + ShellQuote(name)), 0);
  }
  // Overwrites one byte of `file` in the medium at `offset`.
  void Flip(const std::string& file, long offset) {
    std::string bytes = medium.Read(file);
    ASSERT_LT(offset, static_cast<long>(bytes.size()));
    bytes[offset] = static_cast<char>(bytes[offset] ^ 0x20);
    medium.Write(file, bytes);
  }
  void Select(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text;
    for (const auto& [volume, path] : entries) text += TocEntry(1, 'F', 'O', "T", volume, 1, path);
    medium.Write("pak", text);
  }
  int Load(CommandRunner& with, int variant = 0) {
    InDirectory in(install.path());
    return ExitStatusOf([&] {
      RunTAR(t.console, with, medium.path(), medium / "pak", medium.path(), variant, false);
    });
  }

  ScratchDir staging, medium, install;
  PosixCommandRunner runner;
  TestConsole t;
};

// A flipped byte in the data of a plain or a gzip archive: the load fails
// before anything of that archive is extracted, naming it on the error
// stream; the archive before it was checked and extracted, and the damaged
// one checked meanwhile.
TEST(ArchiveChecksumTest, DamagedArchiveFailsBeforeExtraction) {
  for (const bool gzip : {false, true}) {
    Medium m;
    const std::string ending = gzip ? "tar.z" : ".tar";
    m.Archive("01" + ending, {"a/one"}, gzip);
    m.Archive("02" + ending, {"b/two", "b/three"}, gzip);
    m.List("00.sum", {"01" + ending, "02" + ending});
    m.Flip("02" + ending, gzip ? 30 : 1030);
    // 01 with gzip must be found through the probe name of volume 02.
    m.Select({{"01", "a/one"}, {"02", "b/two"}, {"02", "b/three"}});
    RecordingPosixRunner runner;
    EXPECT_EQ(m.Load(runner), 1) << gzip;
    EXPECT_EQ(m.t.out.str(), kFailed);
    EXPECT_EQ(m.t.err.str(), m.medium / ("02" + ending) +
                                 ": checksum does not match the medium's list " +
                                 (m.medium / "00.sum") + ":2\n");
    EXPECT_EQ(m.install.List(), (std::vector<std::string>{"a/", "a/one"}));
    EXPECT_EQ(runner.Checks(), 2u);
    EXPECT_EQ(runner.commands.size(), 3u) << "nothing run for the damaged archive";
    // The damaged archive was checked while the first one was extracted.
    ASSERT_EQ(runner.started.size(), 1u);
    EXPECT_EQ(runner.started[0], runner.commands[1]);
    EXPECT_NE(runner.commands[2].find("/bin/tar x"), std::string::npos) << runner.commands[2];
  }
}

// Without the list, or for an archive the list does not name, loading runs
// exactly the commands it always ran. Each archive is checked once, before
// the first command that reads it, under the list name of the table of
// contents' convention.
TEST(ArchiveChecksumTest, ChecksOnceAndOnlyWhatTheListNames) {
  Medium m;
  m.Archive("01.TAR;1", {"a/one", "a/two"});
  m.Archive("02.TAR;1", {"b/two"});
  m.Select({{"01", "a/one"}, {"02", "b/two"}, {"01", "a/two"}});
  RecordingRunner recording;
  EXPECT_EQ(m.Load(recording, 4), -1);
  EXPECT_EQ(recording.shell_commands.size(), 3u);

  m.List("00.SUM;1", {"01.TAR;1"});
  RecordingPosixRunner runner;
  EXPECT_EQ(m.Load(runner, 4), -1);
  EXPECT_EQ(m.t.out.str(), kFinished + kFinished);
  ASSERT_EQ(runner.commands.size(), 4u);
  EXPECT_EQ(runner.Checks(), 1u);
  EXPECT_EQ(runner.commands[0], ChecksumCommand(ShellQuote(m.medium.path()) + "/'01'.TAR\\;1",
                                                m.medium.Read("00.SUM;1").substr(0, 64)));
  EXPECT_EQ(m.install.List(), (std::vector<std::string>{"a/", "a/one", "a/two", "b/", "b/two"}));
}

// A list written for one convention checks a medium presented under
// another: upper case names with version numbers, shown in lower case
// without them.
TEST(ArchiveChecksumTest, ListUnderAnotherPresentationStillChecks) {
  Medium m;
  m.Archive("02.tar", {"x"});
  m.List("00.sum", {"02.tar"});
  std::string list = m.medium.Read("00.sum");
  list.replace(list.find("02.tar"), 6, "02.TAR;1");
  m.medium.Write("00.sum", list);
  m.Flip("02.tar", 600);
  m.Select({{"02", "x"}});
  RecordingPosixRunner runner;
  EXPECT_EQ(m.Load(runner), 1);
  EXPECT_EQ(runner.Checks(), 1u);
  EXPECT_TRUE(m.install.List().empty());
}

// A list that is there but cannot be trusted fails the load before any
// extraction rather than letting it go unchecked.
TEST(ArchiveChecksumTest, UnusableListFailsTheLoad) {
  struct Case {
    std::string name;
    std::string list;  // empty: a directory
    std::string error;
  };
  const std::string sum(64, 'a');
  const std::vector<Case> cases = {
      {"directory", "", ": cannot read the medium's checksum list: Is a directory\n"},
      {"malformed", sum + "  01.toc\nnot a line\n",
       ":2: not a checksum line in the format of sha256sum\n"},
      {"conflicting", sum + "  02.tar\n" + std::string(64, 'b') + "  02.tar\n",
       ":1: the list gives "},
  };
  for (const Case& c : cases) {
    Medium m;
    m.Archive("02.tar", {"x"});
    if (c.list.empty())
      m.medium.MakeDir("00.sum");
    else
      m.medium.Write("00.sum", c.list);
    m.Select({{"02", "x"}});
    RecordingRunner runner;
    EXPECT_EQ(m.Load(runner), 1) << c.name;
    EXPECT_EQ(m.t.out.str(), kFailed) << c.name;
    EXPECT_EQ(m.t.err.str().substr(0, (m.medium / "00.sum").size() + c.error.size()),
              m.medium / "00.sum" + c.error)
        << c.name;
    EXPECT_TRUE(runner.shell_commands.empty()) << c.name;
  }
}

// An archive the list names but that cannot be read fails as a failed
// extraction does.
TEST(ArchiveChecksumTest, ArchiveThatCannotBeReadFailsTheLoad) {
  Medium m;
  m.medium.Write("00.sum", std::string(64, 'a') + "  02.tar\n");
  m.Select({{"02", "x"}});
  PosixCommandRunner runner;
  EXPECT_EQ(m.Load(runner), 1);
  EXPECT_EQ(m.t.out.str(), kFailed);
  EXPECT_NE(
      m.t.err.str().find(m.medium / "02.tar" + ": checksum could not be computed with sha256sum\n"),
      std::string::npos)
      << m.t.err.str();
}

}  // namespace
}  // namespace installer
