// What a vendor ships: an installer that needs the C library alone, and
// what cmake --install puts where.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// The shared libraries the built installer needs, as its dynamic section
// names them.
std::vector<std::string> NeededLibraries() {
  ProgramCall call;
  call.program = READELF_PROGRAM;
  call.arguments = {"--dynamic", "--wide", INSTALL_BINARY};
  call.directory = "/";
  const ProgramRun run = RunProgram(call);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> needed;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find("(NEEDED)");
    if (open == std::string::npos) continue;
    const std::size_t from = line.find('[', open), to = line.find(']', open);
    if (from != std::string::npos && to != std::string::npos)
      needed.push_back(line.substr(from + 1, to - from - 1));
  }
  return needed;
}

// The C++ runtime and libgcc are linked in: a machine without this
// compiler's libstdc++ can start the installer from a medium.
TEST(PortableInstallerTest, NeedsTheCLibraryAlone) {
  if (!INSTALLER_PORTABLE) GTEST_SKIP() << "the sanitizer runtimes are shared libraries";
  const std::vector<std::string> needed = NeededLibraries();
  EXPECT_FALSE(needed.empty()) << "no dynamic section read";
  for (const std::string& library : needed) {
    const bool c_library =
        library == "libc.so.6" || library == "libm.so.6" || library.starts_with("ld-linux");
    EXPECT_TRUE(c_library) << INSTALL_BINARY << " needs " << library;
  }
}

TEST(CmakeInstallTest, ToolInBinInstallerInLibexecAndManualPages) {
  ScratchDir dir;
  ProgramCall install;
  install.program = CMAKE_PROGRAM;
  install.arguments = {"--install", BUILD_DIR, "--prefix", dir / "prefix"};
  install.directory = dir.path();
  install.timeout_seconds = 120;
  const ProgramRun installed = RunProgram(install);
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  EXPECT_EQ(dir.List("prefix"),
            (std::vector<std::string>{
                "bin/", "bin/checkmedium", "bin/mkmedium", "libexec/", "libexec/install-medium/",
                "libexec/install-medium/install", "share/", "share/doc/",
                "share/doc/install-medium/", "share/doc/install-medium/changelog.gz",
                "share/doc/install-medium/copyright", "share/man/", "share/man/man1/",
                "share/man/man1/checkmedium.1.gz", "share/man/man1/mkmedium.1.gz",
                "share/man/man8/", "share/man/man8/install-medium.8.gz"}));

  // The installed mkmedium copies the installed installer.
  dir.Write("staging/a", "a");
  dir.Write("m.manifest", "title T\nmodule M [all]\n  optional \"A\" 02: a\n");
  ProgramCall make;
  make.program = dir / "prefix/bin/mkmedium";
  make.arguments = {"m.manifest", "staging", "medium"};
  make.directory = dir.path();
  const ProgramRun made = RunProgram(make);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(dir.Read("medium/install"), ReadFile(dir / "prefix/libexec/install-medium/install"));
}

}  // namespace
