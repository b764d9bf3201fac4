// The table of contents of a manifest over a staging tree: nothing outside
// the tree is read, lines of one package stay one package, a directory
// follows the package's paths below it, every fault is named at once, and
// links out of the product are warned of.
#include "authoring/table_of_contents.h"

#include <unistd.h>

#include <sstream>

#include <gtest/gtest.h>

#include "authoring/authoring_error.h"
#include "authoring/link_warnings.h"
#include "support/scratch.h"

namespace installer::authoring {
namespace {

using testing_support::ScratchDir;

class TableOfContentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("outside/secret", "secret");
    dir.Write("staging/real/file", "file");
    dir.Write("staging/opt/dir/a", "a");
    dir.Write("staging/opt/dir/sub/b", "b");
    dir.Write("staging/a/x", "x");
    dir.Write("staging/a/y", "y");
    dir.Write("staging/b/z", "z");
    Link("../outside", "staging/etclink");
    Link("real", "staging/inlink");
    Link("/etc/passwd", "staging/real/absolute");
    Link("../a/x", "staging/real/to_x");
    Link("../b/z", "staging/real/to_z");
  }
  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), (dir / name).c_str()), 0) << name;
  }
  // The table of contents of the module `lines` (after a title and a
  // module line), or the refusal's text.
  std::string Toc(const std::string& lines, TableOfContents* toc = nullptr) {
    std::istringstream in("title T\nmodule M [all]\n" + lines);
    try {
      TableOfContents made = MakeTableOfContents(ReadManifest(in, "m"), "m", dir / "staging");
      if (toc != nullptr) *toc = made;
      // The entry lines, after the title line and the module header.
      return made.text.substr(made.text.find('\n', made.text.find('\n') + 1) + 1);
    } catch (const AuthoringError& fault) {
      return fault.what();
    }
  }
  // The entry lines' flags and paths, "O a/x" and so on.
  std::vector<std::string> Flags(const std::string& lines) {
    std::vector<std::string> flags;
    std::istringstream text(Toc(lines));
    for (std::string line; std::getline(text, line);)
      flags.push_back(line.size() > 80 ? line.substr(5, 1) + " " + line.substr(80) : line);
    return flags;
  }
  ScratchDir dir;
};

TEST_F(TableOfContentsTest, NothingOutsideTheStagingTreeIsRead) {
  const std::string out = "' passes through a link that leads out of the staging tree " +
                          (dir / "staging") + "; nothing outside it is read";
  EXPECT_EQ(Toc("optional \"P\" 02: etclink/secret\n"), "m:3: 'etclink/secret" + out);
  EXPECT_EQ(Toc("optional \"P\" 02: inlink/../etclink/secret\n"),
            "m:3: the path 'inlink/../etclink/secret' climbs out with '..'");
  EXPECT_EQ(Toc("optional \"P\" 02: etclink/...\n"),
            "m:3: 'etclink/...': 'etclink' is not a directory of the staging tree");
  dir.MakeDir("outside/deeper");
  EXPECT_EQ(Toc("optional \"P\" 02: etclink/deeper/...\n"), "m:3: 'etclink/deeper" + out);
  // Links that stay inside are read through, and a link named is stored
  // as a link wherever it leads.
  EXPECT_EQ(Flags("optional \"P\" 02: inlink/file etclink\n"),
            (std::vector<std::string>{"O inlink/file", "* etclink"}));
}

TEST_F(TableOfContentsTest, EveryFaultOfTheManifestIsNamedAtOnce) {
  EXPECT_EQ(Toc("optional \"P\" 02: a/x\n"
                "optional P 02: a/y\n"
                "optional \"Q\" 02: missing a/y etclink/secret\n"
                "required \"R\" 02: a/x a/y\n"),
            "m:4: the package title must follow in double quotes\n"
            "m:5: 'missing' is missing from the staging tree " +
                (dir / "staging") +
                "\n"
                "m:5: 'etclink/secret' passes through a link that leads out of the staging tree " +
                (dir / "staging") +
                "; nothing outside it is read\n"
                "m:6: a required line names one path; give each further path a required line "
                "with a title of its own");
}

// Adjacent lines of one title are one package whatever the number of paths
// on each, across volumes too; a required line or another title starts
// another.
TEST_F(TableOfContentsTest, AdjacentLinesOfOneTitleAreOnePackage) {
  EXPECT_EQ(Flags("optional \"Pkg\" 02: a/x a/y\n"
                  "optional \"Pkg\" 03: b/z\n"
                  "optional \"Other\" 03: real/file\n"
                  "optional \"Pkg\" 02: opt/dir/a\n"),
            (std::vector<std::string>{"O a/x", "* a/y", "* b/z", "O real/file", "O opt/dir/a"}));
}

// Removal deletes a directory entry with everything below it, so each
// directory moves after the package's paths below it, the deeper first;
// the archives follow the same order.
TEST_F(TableOfContentsTest, ADirectoryFollowsThePackagesPathsBelowIt) {
  TableOfContents toc;
  EXPECT_EQ(Flags("optional \"P\" 02: opt opt/dir opt/dir/...\n"
                  "optional \"P\" 03: a/x\n"),
            (std::vector<std::string>{"O opt/dir/a", "* opt/dir/sub/b", "* opt/dir/sub",
                                      "* opt/dir", "* opt", "* a/x"}));
  Toc("optional \"P\" 02: opt/dir opt/dir/a\n", &toc);
  ASSERT_EQ(toc.volumes.size(), 1u);
  EXPECT_EQ(toc.volumes[0].members, (std::vector<std::string>{"opt/dir/a", "opt/dir"}));
  // Another package's directory stays where it is written.
  EXPECT_EQ(Flags("optional \"P\" 02: opt/dir\noptional \"Q\" 02: opt/dir/a\n"),
            (std::vector<std::string>{"O opt/dir", "O opt/dir/a"}));
}

TEST_F(TableOfContentsTest, LinksOutOfTheProductAreWarnedOf) {
  TableOfContents toc;
  Toc("optional \"P\" 02: real/absolute real/to_x real/to_z a/x etclink\n", &toc);
  std::ostringstream warnings;
  WarnOfLinksOutOfTheProduct(toc, warnings);
  EXPECT_EQ(warnings.str(),
            "mkmedium: warning: 'real/absolute' is a symbolic link to '/etc/passwd', which leads "
            "out of the install directory\n"
            "mkmedium: warning: 'real/to_z' is a symbolic link to '../b/z', which the medium does "
            "not hold: verification reports it missing\n"
            "mkmedium: warning: 'etclink' is a symbolic link to '../outside', which leads out of "
            "the install directory\n");
}

}  // namespace
}  // namespace installer::authoring
