// Where a product's symbolic link leads by its text, and whether the
// product holds what it names.
#include "medium/link_target.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

TEST(LinkTargetPathTest, TheTargetFromTheLinksDirectory) {
  const struct {
    const char* name;
    const char* target;
    const char* path;  // nullptr: it leads out of the install directory
  } cases[] = {
      {"bin/tool", "../lib/tool", "lib/tool"},
      {"bin/tool", "tool.real", "bin/tool.real"},
      {"a/b/c", "../../x", "x"},
      {"a", "./b/../c", "c"},
      {"a/b", "..", ""},
      {"bin/tool", "../../etc", nullptr},
      {"tool", "..", nullptr},
      {"a/b/c", "../../../x", nullptr},
      {"a", "b/../../c", nullptr},
      {"a", "/etc/passwd", nullptr},
      {"a", "", nullptr},
  };
  for (const auto& c : cases) {
    const auto path = LinkTargetPath(c.name, c.target);
    if (c.path == nullptr)
      EXPECT_FALSE(path.has_value()) << c.name << " -> " << c.target << ": " << path.value_or("");
    else
      EXPECT_EQ(path.value_or("(out)"), c.path) << c.name << " -> " << c.target;
  }
}

TEST(ProductPathsTest, HoldsEachPathAndTheDirectoriesAboveIt) {
  ProductPaths product;
  product.Add("opt/product/bin/tool");
  product.Add("opt/product/lib/");
  for (const char* held :
       {"", "opt", "opt/product", "opt/product/bin", "opt/product/bin/tool", "opt/product/lib"})
    EXPECT_TRUE(product.Holds(held)) << held;
  for (const char* not_held : {"opt/other", "opt/product/bin/tool/x", "opt/product/lib/x", "op"})
    EXPECT_FALSE(product.Holds(not_held)) << not_held;
}

}  // namespace
}  // namespace installer
