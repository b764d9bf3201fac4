// The real current directory: asked for whatever its length, and changed
// with the system's error on failure.
#include "system/system_query.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <climits>
#include <string>

#include "doubles/in_directory.h"
#include "support/scratch.h"

namespace installer {
namespace {

using testing_support::InDirectory;
using testing_support::ScratchDir;

TEST(PosixSystemQuery, ChangesIntoALongDirectoryAndReportsItWhole) {
  ScratchDir scratch;
  // Three 100-character names give 302 characters with the separators, while each name stays under
  // the usual 255-byte limit for one component.
  const std::string deep =
      std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f');
  scratch.MakeDir(deep);
  char real[PATH_MAX];
  // Symbolic links are resolved first, since a scratch directory reached through one would differ
  // from the path reported afterwards.
  ASSERT_NE(realpath((scratch / deep).c_str(), real), nullptr);
  ASSERT_GT(std::string(real).size(), 300u);

  InDirectory restore("/");
  PosixSystemQuery system;
  ASSERT_TRUE(system.ChangeDirectory(real));
  EXPECT_EQ(system.CurrentDirectory(), std::string(real));
  ASSERT_TRUE(system.ChangeDirectory(".."));
  // Cutting at the last slash drops the 100 f's, which is where .. must lead.
  const std::string parent = std::string(real).substr(0, std::string(real).rfind('/'));
  EXPECT_EQ(system.CurrentDirectory(), parent);
}

TEST(PosixSystemQuery, AFailedChangeKeepsTheDirectoryAndSetsErrno) {
  ScratchDir scratch;
  scratch.Write("file", "");
  InDirectory restore(scratch.path());
  PosixSystemQuery system;
  const std::optional<std::string> before = system.CurrentDirectory();
  // Without a value here, two empty optionals would compare equal in the loop and prove nothing.
  ASSERT_TRUE(before.has_value());
  struct Case {
    std::string path;
    int error;
  };
  // The second path uses a regular file as a directory, hence ENOTDIR rather than ENOENT.
  for (const Case& c : {Case{scratch / "missing", ENOENT}, Case{scratch / "file/x", ENOTDIR}}) {
    // Cleared so an error left by an earlier call can't satisfy the check.
    errno = 0;
    EXPECT_FALSE(system.ChangeDirectory(c.path)) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
    EXPECT_EQ(system.CurrentDirectory(), before);
  }
}

}  // namespace
}  // namespace installer
