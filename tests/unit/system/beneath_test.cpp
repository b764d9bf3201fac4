// A path opened below a directory never reaches outside it, through ".."
// or through any link, and still follows the links that stay inside.
#include "system/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/scratch.h"

namespace installer {
namespace {

using testing_support::ScratchDir;

// What opening `path` below `medium` gave: the file's contents, or the
// error's name.
std::string Opened(int directory, const std::string& path) {
  // O_NONBLOCK keeps an open that goes wrong, on a pipe for instance, from hanging the test.
  const int fd = OpenBeneath(directory, path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    switch (errno) {
      case EXDEV:
        return "EXDEV";
      case ENOENT:
        return "ENOENT";
      case ELOOP:
        return "ELOOP";
      case ENOTDIR:
        return "ENOTDIR";
      default:
        return "errno " + std::to_string(errno);
    }
  }
  char buffer[64];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  // Opening a directory for reading succeeds, but read on it fails, and that is how "." is told
  // from a file. The 64 bytes are enough for the short contents written below.
  return got < 0 ? "a directory" : std::string(buffer, static_cast<std::size_t>(got));
}

TEST(OpenBeneathTest, LinksAreFollowedOnlyWhileTheyStayInside) {
  ScratchDir dir;
  dir.Write("outside", "secret");
  dir.Write("medium/file", "inside");
  dir.Write("medium/sub/deep", "deeper");
  // The target is stored as text and resolved from the link's own directory, so "../file" in
  // medium/sub means medium/file. It need not exist yet, which lets loop1 be made before loop2.
  const auto link = [&](const char* target, const char* name) {
    ASSERT_EQ(symlink(target, (dir / name).c_str()), 0) << name;
  };
  link("file", "medium/same");
  link("../file", "medium/sub/up");
  link("sub", "medium/subdir");
  link("/etc", "medium/etc");
  link("../outside", "medium/out");
  // This ends at a file inside but passes through the parent directory on the way, so it is
  // refused like a link that stays outside.
  link("../medium/file", "medium/out_and_back");
  // The first ".." leads from sub to medium and is allowed; the second leaves medium.
  link("../../outside", "medium/sub/up2");
  link("/dev/zero", "medium/zero");
  link("loop2", "medium/loop1");
  link("loop1", "medium/loop2");
  const int medium = ::open((dir / "medium").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(medium, 0);
  const struct {
    const char* path;
    const char* opened;
  } cases[] = {
      {"file", "inside"},
      {"./file", "inside"},
      {".//sub/./deep", "deeper"},
      {"sub/../file", "inside"},
      {"same", "inside"},
      {"sub/up", "inside"},
      {"subdir/deep", "deeper"},
      {"subdir/up", "inside"},
      {"missing", "ENOENT"},
      {"file/deep", "ENOTDIR"},
      {"loop1", "ELOOP"},
      // Everything below leads out: nothing outside is opened.
      {"/etc/hostname", "EXDEV"},
      {"../outside", "EXDEV"},
      {"sub/../../outside", "EXDEV"},
      {"..", "EXDEV"},
      {"etc/hostname", "EXDEV"},
      {"out", "EXDEV"},
      {"out_and_back", "EXDEV"},
      {"sub/up2", "EXDEV"},
      {"zero", "EXDEV"},
  };
  for (const auto& c : cases) EXPECT_EQ(Opened(medium, c.path), c.opened) << c.path;
  EXPECT_EQ(Opened(medium, "."), "a directory");
  ::close(medium);
}

}  // namespace
}  // namespace installer
