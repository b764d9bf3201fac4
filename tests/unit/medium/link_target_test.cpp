// Where a product's symbolic link leads, by its text and through the
// product's own links, and whether the product holds what it names.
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

TEST(ProductPathsTest, FollowsTheProductsOwnLinksAsTheSystemWill) {
  ProductPaths product;
  for (const char* path : {"doc/gcc-base/README.Bugs", "share/doc/base/x", "y", "lib/real"})
    product.Add(path);
  product.AddLink("doc/gcc", "gcc-base");
  product.AddLink("doc/deep", "../share/doc/base");
  product.AddLink("lib/tool", "real");
  product.AddLink("lib/system", "/usr/lib");
  product.AddLink("loop/a", "b");
  product.AddLink("loop/b", "a");
  using Place = LinkEnd::Place;
  const struct {
    const char* name;
    const char* target;
    Place place;
    const char* path;  // where a held target ends
  } cases[] = {
      {"doc/cpp/README.Bugs", "../gcc/README.Bugs", Place::kHeld, "doc/gcc-base/README.Bugs"},
      {"doc/cpp/README.Bugs", "../gcc/README.Other", Place::kMissing, ""},
      // By its text it climbs out; through doc/deep it comes back to y.
      {"doc/cpp/up", "../deep/../../../y", Place::kHeld, "y"},
      // By its text it stays inside; through lib/system it leaves.
      {"bin/libc", "../lib/system/libc.so", Place::kOutside, ""},
      {"bin/tool", "../lib/tool", Place::kHeld, "lib/real"},
      {"bin/x", "../missing/../y", Place::kMissing, ""},
      {"bin/x", "../doc/gcc", Place::kHeld, "doc/gcc-base"},
      {"c", "loop/a", Place::kLoop, ""},
      {"bin/x", "../../y", Place::kOutside, ""},
      {"bin/x", "/y", Place::kOutside, ""},
      {"bin/x", "", Place::kOutside, ""},
  };
  for (const auto& c : cases) {
    const LinkEnd end = product.Follow(c.name, c.target);
    EXPECT_EQ(end.place, c.place) << c.name << " -> " << c.target;
    if (c.place == Place::kHeld) {
      EXPECT_EQ(end.path, c.path) << c.name << " -> " << c.target;
    }
  }
}

}  // namespace
}  // namespace installer
