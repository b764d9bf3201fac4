#include "dialogue/path_expansion.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <map>

#include "support/scratch.h"
#include "doubles/fake_system.h"
#include "doubles/in_directory.h"

namespace installer {
namespace {

// The user database holds bob alone.
struct FakeSystem : testing_support::FakeSystem {
  FakeSystem() { homes = {{"bob", "/users/bob"}}; }
};

using testing_support::InDirectory;

TEST(PathExpansion, EveryClassAgainstTheWorkingDirectory) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"./x/y", "/u/a/b/x/y"},
      {"./", "/u/a/b/"},
      {"x/y", "/u/a/b/x/y"},
      {"../x", "/u/a/x"},
      {"../../x", "/u/x"},
      {"../..", "/u"},
      {"../", "/u/a/"},
      {"~/x", "/h/x"},
      {"~", "/h"},
      {"~bob/x", "/users/bob/x"},
      {"~bob", "/users/bob"},
      {"~nobody-known/x", "~nobody-known/x"},
      {"..", "/u/a"},
      {"..x/y", "/u/a"},
      {"...", "/u/a"},
      {".", "/u/a/b"},
      {"/abs/t", "/abs/t"},
      {"name", "name"},
      {".hidden/x", ".hidden/x"},
      {".profile", ".profile"},
      {"", ""},
  };
  FakeSystem system;
  for (const Case& c : cases)
    EXPECT_EQ(part3full(c.path, "/u/a/b", "/h", system), c.expected)
        << "path \"" << c.path << '"';
}

TEST(PathExpansion, ClimbingStopsAtTheRoot) {
  FakeSystem system;
  EXPECT_EQ(part3full("..", "/u", "/h", system), "/");
  EXPECT_EQ(part3full("../x", "/u", "/h", system), "/x");
  EXPECT_EQ(part3full("../../x", "/u", "/h", system), "/x");
  EXPECT_EQ(part3full("../../../../x", "/u/a/b", "/h", system), "/x");
  EXPECT_EQ(part3full("../..", "/u", "/h", system), "/");
  EXPECT_EQ(part3full("../", "/", "/h", system), "/");
}

TEST(PathExpansion, ASlashAtTheEndOfTheBaseIsNeitherDoubledNorClimbed) {
  FakeSystem system;
  EXPECT_EQ(part3full("./x", "/u/a/", "/h", system), "/u/a/x");
  EXPECT_EQ(part3full("../x", "/u/a/", "/h", system), "/u/x");
  EXPECT_EQ(part3full("..", "/u/a/", "/h", system), "/u");
  EXPECT_EQ(part3full("./x", "/", "/h", system), "/x");
  EXPECT_EQ(part3full("x/y", "/", "/h", system), "/x/y");
  EXPECT_EQ(part3full(".", "/", "/h", system), "/");
  EXPECT_EQ(part3full("..", "/", "/h", system), "/");
  EXPECT_EQ(part3full("~/x", "/", "/", system), "/x");
}

TEST(PathExpansion, PlxpwdOverridesTheCurrentDirectoryEvenWhenEmpty) {
  FakeSystem system;
  InDirectory in_tmp("/tmp");
  EXPECT_EQ(part3full("./x", "/p", "/h", system), "/p/x");
  EXPECT_EQ(part3full("./x", "", "/h", system), "/x");
  EXPECT_EQ(part3full("./x", std::nullopt, "/h", system), "/tmp/x");
}

TEST(PathExpansion, WithoutHomeTheTildeFormsComeBackUnchanged) {
  FakeSystem system;
  EXPECT_EQ(part3full("~/x", "/u", std::nullopt, system), "~/x");
  EXPECT_EQ(part3full("~", "/u", std::nullopt, system), "~");
  EXPECT_EQ(part3full("~bob/x", "/u", std::nullopt, system), "/users/bob/x");
}

TEST(PathExpansion, ALongCurrentDirectoryIsUsedWhole) {
  testing_support::ScratchDir scratch;
  const std::string deep = std::string(100, 'd') + "/" + std::string(100, 'e');
  scratch.MakeDir(deep);
  char real[4096];
  ASSERT_NE(realpath((scratch / deep).c_str(), real), nullptr);
  InDirectory in_deep(real);
  FakeSystem system;
  EXPECT_EQ(part3full("./x", std::nullopt, "/h", system), std::string(real) + "/x");
  EXPECT_EQ(part3full("../x", std::nullopt, "/h", system),
            std::string(real).substr(0, std::string(real).rfind('/')) + "/x");
}

}  // namespace
}  // namespace installer
