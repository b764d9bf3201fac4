/*
 * Checks on real scratch files the order in which StagedBelow lists a staging tree, and that it
 * marks special files from which SpecialFileFault can word a refusal. The last test hands
 * UnnamedPaths a listing written out by hand, so it touches no file system.
 */
#include "authoring/staging_tree.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "authoring/authoring_error.h"
#include "support/scratch.h"

namespace installer::authoring {
namespace {

using testing_support::ScratchDir;

std::vector<std::string> Paths(const std::vector<StagedPath>& tree) {
  std::vector<std::string> paths;
  for (const StagedPath& staged : tree)
    paths.push_back(staged.path + (staged.directory ? "/" : ""));
  return paths;
}

// Names are sorted bytewise within each directory (so "a" and what lies
// below it come before "a.c"), every directory after its contents; a link
// is listed, never followed.
TEST(StagedBelowTest, SortedNamesWithEachDirectoryAfterItsContents) {
  ScratchDir dir;
  for (const char* file : {"s/b", "s/a/z", "s/a/y/x", "s/a.c", "s/B", "s/e/.hidden"})
    dir.Write(file, "x");
  dir.MakeDir("s/empty");
  ASSERT_EQ(symlink("a", (dir / "s/link").c_str()), 0);
  EXPECT_EQ(Paths(StagedBelow(dir / "s", "")),
            (std::vector<std::string>{"B", "a/y/x", "a/y/", "a/z", "a/", "a.c", "b", "e/.hidden",
                                      "e/", "empty/", "link"}));
  // With a directory as second argument only what lies below it is listed. The paths still start
  // at the root of the tree ("a/y/x", not "y/x"), and "a/" itself is left out.
  EXPECT_EQ(Paths(StagedBelow(dir / "s", "a")), (std::vector<std::string>{"a/y/x", "a/y/", "a/z"}));
}

TEST(StagedBelowTest, ListsDeviceNodesFifosAndSocketsAsSpecial) {
  ScratchDir dir;
  dir.Write("s/ok", "x");
  const struct {
    const char* name;
    const char* kind;
  } cases[] = {{"fifo", "a FIFO"}, {"socket", "a socket"}, {"device", "a device node"}};
  for (const auto& c : cases) {
    // Each round makes one special file and unlinks it at the end, so the first special entry
    // found below can only be the one of this round.
    const std::string path = dir / (std::string("s/deep/") + c.name);
    dir.MakeDir("s/deep");
    if (std::string(c.name) == "fifo") {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else if (std::string(c.name) == "socket") {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The strict comparison leaves room for the terminating null that strcpy writes as well; a
      // scratch path that is too long fails here instead of overrunning sun_path.
      ASSERT_LT(path.size(), sizeof address.sun_path);
      std::strcpy(address.sun_path, path.c_str());
      ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      // bind has made the name in the file system, and closing the descriptor does not remove it,
      // so the socket is still there to be listed.
      close(fd);
    } else if (mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0) {
      continue;  // making device nodes needs privilege
    }
    const std::vector<StagedPath> tree = StagedBelow(dir / "s", "");
    const auto special = std::find_if(tree.begin(), tree.end(),
                                      [](const StagedPath& staged) { return staged.special; });
    ASSERT_NE(special, tree.end()) << c.name << " not marked";
    EXPECT_EQ(special->path, "deep/" + std::string(c.name));
    EXPECT_EQ(SpecialFileFault(dir / "s", *special),
              "'deep/" + std::string(c.name) + "' in the staging tree " + (dir / "s") + " is " +
                  c.kind + "; a medium carries files, directories and links only");
    unlink(path.c_str());
  }
}

TEST(UnnamedPathsTest, FilesAndEmptyDirectoriesThatNoPathNames) {
  // Listed as StagedBelow does it, contents before their directory. "a" and "c" have something
  // below them, while "b" and "c/d" are empty.
  const std::vector<StagedPath> tree = {{"a/x", false}, {"a/y", false}, {"a", true},
                                        {"b", true},    {"c/d", true},  {"c", true}};
  // "a" and "c" are not reported although nothing names them: only files and empty directories
  // count, so "c/d" stands for its parent too.
  EXPECT_EQ(UnnamedPaths(tree, {"a/x"}), (std::vector<std::string>{"a/y", "b", "c/d"}));
  EXPECT_EQ(UnnamedPaths(tree, {"a/x", "a/y", "b", "c/d"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace installer::authoring
