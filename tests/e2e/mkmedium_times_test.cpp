// A tree whose files, directories and symbolic links carry modification
// times with fractions of a second goes through mkmedium and the real
// installer: every path the medium carries comes back with its time to the
// nanosecond, also where a directory's contents lie in another volume than
// the directory itself, and again when the same packages are loaded over
// the tree a first load made.

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// A name long enough for a pax `path` record beside the `mtime` one, and a
// link target long enough for a `linkpath` record.
const std::string kLongName = "sub/" + std::string(120, 'n') + ".txt";

// `span` is a directory member of volume 02 whose files come from volume
// 03 in a later run; `rev` the reverse (its files in 02, the directory
// member in 03, later); `top` is moved whole by the first run and later
// runs put files into it and into its subdirectory; nothing names
// `implied` itself.
const std::string kManifest =
    "title Times\n"
    "module Base [all]\n"
    "  required \"Span\" 02: span\n"
    "  optional \"Top\" 02: top/a.txt top/link top/longlink top/sub/b.txt top/sub top\n"
    "  optional \"Top\" 02: top/" +
    kLongName +
    "\n"
    "  optional \"Top\" 03: top/late.txt top/sub/late.txt\n"
    "  optional \"Later\" 03: span/c.txt\n"
    "  optional \"Rev\" 02: rev/d.txt rev/inner/e.txt rev/inner\n"
    "  optional \"Rev\" 03: rev\n"
    "  optional \"Implied\" 03: implied/f.txt\n";

const std::vector<std::string> kFiles = {"span/c.txt",      "top/a.txt",        "top/" + kLongName,
                                         "top/sub/b.txt",   "top/late.txt",     "rev/d.txt",
                                         "rev/inner/e.txt", "top/sub/late.txt", "implied/f.txt"};
// Deepest first, so that setting one's time is not undone by the next.
const std::vector<std::string> kDirectories = {"top/sub", "rev/inner", "top",
                                               "span",    "rev",       "implied"};

// A time for each path: seconds apart, with fractions of every length
// (none, one digit, nine digits).
timespec TimeFor(std::size_t index) {
  static const long kFractions[] = {0, 500000000, 123456789, 1, 999999999, 20000000};
  return {static_cast<time_t>(1100000000 + 86400 * static_cast<time_t>(index)),
          kFractions[index % std::size(kFractions)]};
}

void SetTime(const std::string& path, std::size_t index) {
  const timespec times[2] = {TimeFor(index), TimeFor(index)};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string Shown(const timespec& time) {
  char text[40];
  std::snprintf(text, sizeof text, "%lld.%09ld", static_cast<long long>(time.tv_sec), time.tv_nsec);
  return text;
}

// Writes `medium` from `m.manifest` and `staging` in `dir`.
void MakeMedium(const ScratchDir& dir, std::vector<std::string> options) {
  ProgramCall make;
  make.program = MKMEDIUM_BINARY;
  make.arguments = std::move(options);
  make.arguments.insert(make.arguments.end(), {"m.manifest", "staging", "medium"});
  make.directory = dir.path();
  const ProgramRun made = RunProgram(make);
  ASSERT_EQ(made.status, 0) << made.err;
}

struct TimesCase {
  const char* name;
  std::vector<std::string> options;
  friend void PrintTo(const TimesCase& form, std::ostream* os) { *os << form.name; }
};

class MkmediumTimes : public ::testing::TestWithParam<TimesCase> {
 protected:
  void SetUp() override {
    for (const std::string& file : kFiles) dir.Write("staging/" + file, file + "\n");
    ASSERT_EQ(::symlink("a.txt", (dir / "staging/top/link").c_str()), 0);
    ASSERT_EQ(::symlink(kLongName.c_str(), (dir / "staging/top/longlink").c_str()), 0);
    std::size_t index = 0;
    for (const std::string& file : kFiles) SetTime(dir / "staging/" + file, index++);
    SetTime(dir / "staging/top/link", index++);
    SetTime(dir / "staging/top/longlink", index++);
    for (const std::string& directory : kDirectories)
      SetTime(dir / "staging/" + directory, index++);
  }

  ProgramRun Load() {
    ProgramCall call;
    call.arguments = {"-load"};
    call.directory = dir.path();
    call.input = dir / "medium" + "\n" + dir / "inst" + "\n\n\n\n\n\n";
    return RunProgram(call);
  }

  // Every path of the install directory has the time its staging copy
  // has; `implied`, which no member carries, is made by the load.
  void ExpectTimesKept(const std::string& when) {
    std::vector<std::string> expected = dir.List("staging");
    std::erase(expected, "implied/");
    std::vector<std::string> installed = dir.List("inst");
    std::erase(installed, "implied/");
    ASSERT_EQ(installed, expected) << when;
    for (std::string path : expected) {
      if (path.back() == '/') path.pop_back();
      struct stat staged {};
      struct stat loaded {};
      ASSERT_EQ(::lstat((dir / "staging/" + path).c_str(), &staged), 0) << path;
      ASSERT_EQ(::lstat((dir / "inst/" + path).c_str(), &loaded), 0) << path;
      EXPECT_EQ(Shown(loaded.st_mtim), Shown(staged.st_mtim)) << when << ": " << path;
    }
  }

  ScratchDir dir;
};

TEST_P(MkmediumTimes, EveryPathKeepsItsTime) {
  dir.Write("m.manifest", kManifest);
  ASSERT_NO_FATAL_FAILURE(MakeMedium(dir, GetParam().options));

  // The medium's reader takes the pax times as they are.
  ProgramCall check;
  check.program = CHECKMEDIUM_BINARY;
  check.arguments = {"--strict", "medium"};
  check.directory = dir.path();
  const ProgramRun checked = RunProgram(check);
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.err, "");

  const ProgramRun first = Load();
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  ExpectTimesKept("first load");

  const ProgramRun again = Load();
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  ExpectTimesKept("load over the first");

  check.arguments = {"medium", "--installed", "inst"};
  const ProgramRun installed = RunProgram(check);
  EXPECT_EQ(installed.status, 0) << installed.out << installed.err;
}

INSTANTIATE_TEST_SUITE_P(Forms, MkmediumTimes,
                         ::testing::Values(TimesCase{"plain", {}}, TimesCase{"gzip", {"--gzip"}}),
                         [](const ::testing::TestParamInfo<TimesCase>& form) {
                           return std::string(form.param.name);
                         });

// A read-only directory, holding a link and files from a later volume,
// loads for a user who is not the superuser, with its mode and time.
TEST(MkmediumTimesReadOnly, ADirectoryClosedToWritingLoadsWithItsModeAndTime) {
  ScratchDir dir;
  dir.Write("staging/ro/a", "a\n");
  dir.Write("staging/ro/late", "late\n");
  dir.Write("staging/zz/z", "z\n");
  ASSERT_EQ(::symlink("a", (dir / "staging/ro/link").c_str()), 0);
  SetTime(dir / "staging/ro", 3);
  ASSERT_EQ(::chmod((dir / "staging/ro").c_str(), 0555), 0);
  dir.Write("m.manifest",
            "title Read only\n"
            "module M [all]\n"
            "  optional \"P\" 02: ro/a ro/link zz/z zz\n"
            "  optional \"P\" 02: ro\n"
            "  optional \"Late\" 03: ro/late\n");
  ASSERT_NO_FATAL_FAILURE(MakeMedium(dir, {}));
  dir.MakeDir("inst");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chown((dir / "inst").c_str(), 65534, 65534), 0);

  ProgramCall load;
  load.program = "/usr/bin/setpriv";
  load.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", dir / "medium/install",
                    "-load"};
  load.directory = dir.path();
  load.input = dir / "medium" + "\n" + dir / "inst" + "\n\n\n\n\n";
  const ProgramRun run = RunProgram(load);
  if (run.status != 0 && run.out.empty()) GTEST_SKIP() << "cannot act as another user: " << run.err;
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  struct stat staged {};
  struct stat loaded {};
  ASSERT_EQ(::lstat((dir / "staging/ro").c_str(), &staged), 0);
  ASSERT_EQ(::lstat((dir / "inst/ro").c_str(), &loaded), 0);
  EXPECT_EQ(loaded.st_mode & 07777, 0555u);
  EXPECT_EQ(Shown(loaded.st_mtim), Shown(staged.st_mtim));
  EXPECT_EQ(dir.Read("inst/ro/late"), "late\n");
  ASSERT_EQ(::chmod((dir / "inst/ro").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir / "staging/ro").c_str(), 0755), 0);
}

}  // namespace
