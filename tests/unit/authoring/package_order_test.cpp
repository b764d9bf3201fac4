// A package's directories after the package's paths below them.
#include "authoring/package_order.h"

#include <gtest/gtest.h>

namespace installer::authoring {
namespace {

TEST(PackageOrderTest, DirectoriesFollowThePathsBelowThem) {
  const struct {
    std::vector<std::string> paths;  // a trailing '/' marks a directory
    std::vector<std::string> ordered;
  } cases[] = {
      {{"d/", "d/a", "d/b"}, {"d/a", "d/b", "d/"}},
      {{"d/a", "d/"}, {"d/a", "d/"}},
      {{"d/", "x", "d/a", "y"}, {"x", "d/a", "d/", "y"}},
      {{"d/", "d/e/", "d/e/f", "g"}, {"d/e/f", "d/e/", "d/", "g"}},
      {{"d/", "d/e/", "d/f", "d/e/g"}, {"d/f", "d/e/g", "d/e/", "d/"}},
      {{"d/", "de/x", "d"}, {"d/", "de/x", "d"}},
      {{"a/", "b/", "a/x", "b/y"}, {"a/x", "a/", "b/y", "b/"}},
  };
  // The trailing '/' exists only in this table. It is cut off and turned into the flag, so in the
  // sixth case "d/" and "d" both reach PackageOrder as "d" and differ by flag alone.
  for (const auto& c : cases) {
    std::vector<std::string> paths;
    std::vector<bool> directories;
    for (const std::string& path : c.paths) {
      directories.push_back(path.back() == '/');
      paths.push_back(directories.back() ? path.substr(0, path.size() - 1) : path);
    }
    std::vector<std::string> ordered;
    // PackageOrder returns indexes into its input. Looking them up in c.paths restores the slash,
    // so the comparison shows which of two equal names went where, and a dropped or repeated index
    // shows too.
    for (std::size_t at : PackageOrder(paths, directories)) ordered.push_back(c.paths[at]);
    EXPECT_EQ(ordered, c.ordered) << testing::PrintToString(c.paths);
  }
}

}  // namespace
}  // namespace installer::authoring
