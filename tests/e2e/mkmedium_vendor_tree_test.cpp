// A vendor's tree as it comes: editor backups, byte-code caches, a name the
// table of contents cannot carry, times with fractions of a second, a
// directory whose files ship in another volume. Exclude lines leave out
// what should not ship; what ships loads with its times to the nanosecond.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const char kManifest[] =
    "title Vendor Tree, Release 1\n"
    "exclude *~ __pycache__\n"
    "module Python [all]\n"
    "  required \"Library directory\" 02: usr/lib/py\n"
    "  optional \"Library\" 02: usr/lib/py/...\n"
    "  exclude \"usr/lib/py/json/*.py\"\n"
    "  optional \"Library\" 03: usr/lib/py/json/...\n"
    "module Documentation [all]\n"
    "  optional \"Python documents\" 03: usr/share/doc/...\n"
    "  exclude \"python 2 sunset.rst\"\n";

// What the medium carries, each with a time of its own.
const std::vector<std::string> kShipped = {
    "usr/lib/py",
    "usr/lib/py/os.py",
    "usr/lib/py/latest",
    "usr/lib/py/json",
    "usr/lib/py/json/__init__.py",
    "usr/lib/py/json/decoder.py",
    "usr/share/doc/python",
    "usr/share/doc/python/README",
};
// What the exclude lines leave out.
const std::vector<std::string> kLeftOut = {"usr/lib/py/os.py~", "usr/lib/py/json/__pycache__",
                                           "usr/lib/py/json/decoder.py~",
                                           "usr/share/doc/python/python 2 sunset.rst"};

TEST(MkmediumVendorTree, LeavesOutWhatShouldNotShipAndKeepsTimes) {
  ScratchDir dir;
  dir.Write("m.manifest", kManifest);
  for (const char* file :
       {"usr/lib/py/os.py", "usr/lib/py/os.py~", "usr/lib/py/json/__init__.py",
        "usr/lib/py/json/decoder.py", "usr/lib/py/json/decoder.py~",
        "usr/lib/py/json/__pycache__/decoder.cpython-311.pyc", "usr/share/doc/python/README",
        "usr/share/doc/python/python 2 sunset.rst"})
    dir.Write(std::string("staging/") + file, std::string("content of ") + file + "\n");
  ASSERT_EQ(symlink("os.py", (dir / "staging/usr/lib/py/latest").c_str()), 0);
  // Every shipped path a time of its own, with nanoseconds; set after the
  // tree is made, since making an entry changes its directory's time.
  long nanoseconds = 123456789;
  for (const std::string& path : kShipped) {
    const timespec times[2] = {{1600000000, 0}, {1600000000 + nanoseconds % 1000, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "staging/" + path).c_str(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path;
    nanoseconds += 111111111 % 1000000000;
    nanoseconds %= 1000000000;
  }

  ProgramCall make;
  make.program = MKMEDIUM_BINARY;
  make.arguments = {"--gzip", "m.manifest", "staging", "medium"};
  make.directory = dir.path();
  const ProgramRun made = RunProgram(make);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err,
            "mkmedium: m.manifest:2: '__pycache__' leaves out 'usr/lib/py/json/__pycache__'\n"
            "mkmedium: m.manifest:2: '*~' leaves out 'usr/lib/py/json/decoder.py~'\n"
            "mkmedium: m.manifest:2: '*~' leaves out 'usr/lib/py/os.py~'\n"
            "mkmedium: m.manifest:10: 'python 2 sunset.rst' leaves out "
            "'usr/share/doc/python/python 2 sunset.rst'\n");

  ProgramCall load;
  load.program = dir / "medium/install";
  load.arguments = {"-load", "--medium", dir / "medium", "--install-dir", dir / "inst"};
  const ProgramRun loaded = RunProgram(load);
  ASSERT_EQ(loaded.status, 0) << loaded.out << loaded.err;
  for (const std::string& path : kShipped) {
    struct stat staged {
    }, installed{};
    ASSERT_EQ(lstat((dir / "staging/" + path).c_str(), &staged), 0) << path;
    ASSERT_EQ(lstat((dir / "inst/" + path).c_str(), &installed), 0) << path;
    EXPECT_EQ(installed.st_mode & S_IFMT, staged.st_mode & S_IFMT) << path;
    EXPECT_EQ(installed.st_mtim.tv_sec, staged.st_mtim.tv_sec) << path;
    EXPECT_EQ(installed.st_mtim.tv_nsec, staged.st_mtim.tv_nsec) << path;
  }
  for (const std::string& path : kLeftOut) EXPECT_FALSE(dir.Exists("inst/" + path)) << path;
}

}  // namespace
