/*
 * Checks how part3full turns the path forms a user may type into full paths. The start of the path
 * picks the base: a relative form takes the given directory, or the system's current directory
 * when none is given, and a tilde form takes the home directory or an entry of the user database.
 * When that base is not known the path comes back unchanged. The fake system supplies directory
 * and users, so the results do not depend on the machine.
 */
#include "dialogue/path_expansion.h"

#include <gtest/gtest.h>

#include <map>

#include "doubles/fake_system.h"

namespace installer {
namespace {

// The user database holds bob alone.
struct FakeSystem : testing_support::FakeSystem {
  FakeSystem() { homes = {{"bob", "/users/bob"}}; }
};

TEST(PathExpansion, EveryClassAgainstTheWorkingDirectory) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // A ".." with anything but a slash behind it climbs once and drops the rest, so "..x/y" and
  // "..." both give "/u/a". A bare name and a name with a leading dot are left alone, even
  // ".hidden/x" with its slash.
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
    EXPECT_EQ(part3full(c.path, "/u/a/b", "/h", system), c.expected) << "path \"" << c.path << '"';
}

TEST(PathExpansion, ClimbingStopsAtTheRoot) {
  FakeSystem system;
  EXPECT_EQ(part3full("..", "/u", "/h", system), "/");
  EXPECT_EQ(part3full("../x", "/u", "/h", system), "/x");
  // The first step up already reaches the root and the second stays there.
  EXPECT_EQ(part3full("../../x", "/u", "/h", system), "/x");
  EXPECT_EQ(part3full("../../../../x", "/u/a/b", "/h", system), "/x");
  EXPECT_EQ(part3full("../..", "/u", "/h", system), "/");
  EXPECT_EQ(part3full("../", "/", "/h", system), "/");
}

TEST(PathExpansion, ASlashAtTheEndOfTheBaseIsNeitherDoubledNorClimbed) {
  FakeSystem system;
  EXPECT_EQ(part3full("./x", "/u/a/", "/h", system), "/u/a/x");
  // The closing slash is not a level of its own: "/u/a/" climbs to "/u", as "/u/a" does.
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
  system.current_directory = "/tmp";
  EXPECT_EQ(part3full("./x", "/p", "/h", system), "/p/x");
  // An empty text counts as given, so the base is empty and only "/x" remains; std::nullopt falls
  // back to /tmp.
  EXPECT_EQ(part3full("./x", "", "/h", system), "/x");
  EXPECT_EQ(part3full("./x", std::nullopt, "/h", system), "/tmp/x");
  EXPECT_TRUE(system.changes.empty());
}

TEST(PathExpansion, WithoutACurrentDirectoryTheRelativeFormsComeBackUnchanged) {
  FakeSystem system;
  system.current_directory.reset();
  for (const char* path : {"./x", "x/y", "../x", "..", "."})
    EXPECT_EQ(part3full(path, std::nullopt, "/h", system), path) << path;
  EXPECT_EQ(part3full("~/x", std::nullopt, "/h", system), "/h/x");
}

TEST(PathExpansion, WithoutHomeTheTildeFormsComeBackUnchanged) {
  FakeSystem system;
  EXPECT_EQ(part3full("~/x", "/u", std::nullopt, system), "~/x");
  EXPECT_EQ(part3full("~", "/u", std::nullopt, system), "~");
  EXPECT_EQ(part3full("~bob/x", "/u", std::nullopt, system), "/users/bob/x");
}

TEST(PathExpansion, ALongCurrentDirectoryIsUsedWhole) {
  // The base has 311 characters; "../x" must take off exactly the last part and its slash, 101 of
  // them.
  const std::string real = "/scratch/" + std::string(100, 'd') + "/" + std::string(100, 'e') + "/" +
                           std::string(100, 'f');
  FakeSystem system;
  system.current_directory = real;
  EXPECT_EQ(part3full("./x", std::nullopt, "/h", system), real + "/x");
  EXPECT_EQ(part3full("../x", std::nullopt, "/h", system), real.substr(0, real.rfind('/')) + "/x");
}

}  // namespace
}  // namespace installer
