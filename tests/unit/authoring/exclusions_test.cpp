#include "authoring/exclusions.h"

#include <gtest/gtest.h>

namespace installer::authoring {
namespace {

// A pattern without '/' is matched against a path's own name, one with a
// '/' against the whole path; '*' never crosses a '/', but takes a
// leading '.'.
TEST(ExclusionTakesTest, NamesOrWholePaths) {
  const struct {
    const char* pattern;
    const char* path;
    bool taken;
  } cases[] = {
      {"*~", "doc/a.txt~", true},
      {"*~", "doc/.a.txt~", true},
      {"*~", "doc~/a.txt", false},  // a directory above is left to LeaveOut
      {"python 2 sunset.rst", "doc/python/python 2 sunset.rst", true},
      {"*.py[co]", "lib/x.pyc", true},
      {"*.py[co]", "lib/x.py", false},
      {"__pycache__", "lib/__pycache__", true},
      {"doc/*.txt", "doc/a.txt", true},
      {"doc/*.txt", "doc/sub/a.txt", false},
      {"doc/*/*.txt", "doc/sub/a.txt", true},
      {"sub/a.txt", "doc/sub/a.txt", false},  // a path pattern starts at the top
      {"\\*", "doc/*", true},
      {"\\*", "doc/a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExclusionTakes(c.pattern, c.path), c.taken) << c.pattern << " / " << c.path;
}

// A directory a pattern takes goes with everything below it, named once;
// the first pattern that takes a path is the one named.
TEST(LeaveOutTest, DirectoriesGoWithWhatLiesBelowThem) {
  const Exclusion backups{7, "*~"};
  const Exclusion build{8, "build"};
  const Exclusion objects{8, "*.o"};
  const std::vector<StagedPath> below = {
      {"doc/a.txt", false},    {"doc/a.txt~", false},   {"doc/build/sub/x.o", false},
      {"doc/build/sub", true}, {"doc/build/y~", false}, {"doc/build", true},
      {"doc/z.o", false},      {"doc/zz", false},
  };
  const Expansion expansion = LeaveOut(below, {&backups, &build, &objects});
  std::vector<std::string> kept;
  for (const StagedPath& staged : expansion.kept) kept.push_back(staged.path);
  EXPECT_EQ(kept, (std::vector<std::string>{"doc/a.txt", "doc/zz"}));
  std::vector<std::string> left_out;
  for (const LeftOut& left : expansion.left_out)
    left_out.push_back(left.path + " " + left.by->pattern + (left.below_left_out ? " below" : ""));
  EXPECT_EQ(left_out, (std::vector<std::string>{
                          "doc/a.txt~ *~",
                          "doc/build/sub/x.o build below",
                          "doc/build/sub build below",
                          "doc/build/y~ build below",
                          "doc/build build",
                          "doc/z.o *.o",
                      }));
}

}  // namespace
}  // namespace installer::authoring
