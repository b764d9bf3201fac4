/*
 * Tests how the findings for a package's paths are summed up in one state and how a report of such
 * packages is written as JSON. PackagePaths takes one finding per path, counts it, and keeps the
 * absent and the differing ones in lists of their own. The state, the difference words and the
 * JSON text are all derived from these. The JSON tests fill a StateReport by hand and compare the
 * complete output, layout included.
 */
#include "checking/package_state.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checking/state_report.h"

namespace installer::checking {
namespace {

// A path as found: 'S' present and the same, 'A' absent, 'D' present and
// differing in content.
PackagePaths Paths(const std::string& found) {
  // The paths are named by their position, p0, p1 and so on, so no two in a package are alike. An
  // empty string gives a package with no paths.
  PackagePaths paths;
  for (std::size_t i = 0; i < found.size(); ++i) {
    PathFinding finding;
    finding.present = found[i] != 'A';
    // A differing path is present as well, since the line above marks as absent nothing but 'A'.
    if (found[i] == 'D') finding.differs = kContentDiffers;
    paths.Add("p" + std::to_string(i), finding);
  }
  return paths;
}

// One differing path outweighs everything else: "ADA" is different, not partial. Without a
// difference, a mix of present and absent paths is partial in either order, and a package with no
// paths counts as absent.
TEST(PackageStateTest, SumsUpItsPaths) {
  const struct {
    const char* found;
    PackageState state;
  } cases[] = {
      {"SSS", PackageState::kInstalled}, {"S", PackageState::kInstalled},
      {"AAA", PackageState::kAbsent},    {"", PackageState::kAbsent},
      {"SAS", PackageState::kPartial},   {"AS", PackageState::kPartial},
      {"SDS", PackageState::kDifferent}, {"ADA", PackageState::kDifferent},
      {"D", PackageState::kDifferent},
  };
  for (const auto& c : cases) {
    const PackagePaths paths = Paths(c.found);
    // The states are compared through their words, so a failure prints readable text instead of an
    // enum value.
    EXPECT_EQ(StateWord(paths.state()), StateWord(c.state)) << '"' << c.found << '"';
    // Same, absent and differing paths all count towards the total.
    EXPECT_EQ(paths.paths(), std::string(c.found).size());
  }
}

TEST(PackageStateTest, KeepsAbsentAndDifferentPathsInOrder) {
  PackagePaths paths;
  paths.Add("a", PathFinding{false, 0, ""});
  paths.Add("b", PathFinding{true, kModeDiffers | kContentDiffers, "why"});
  paths.Add("c", PathFinding{true, 0, ""});
  // AddAbsent has the same effect as Add with a finding that is not present: "d" joins "a" in the
  // absent list.
  paths.AddAbsent("d");
  EXPECT_EQ(paths.absent(), (std::vector<std::string>{"a", "d"}));
  ASSERT_EQ(paths.different().size(), 1u);
  EXPECT_EQ(paths.different()[0].path, "b");
  // The bits were given as mode then content, yet the words come out content first.
  EXPECT_EQ(DifferenceWords(paths.different()[0].differs),
            (std::vector<std::string_view>{"content", "mode"}));
  // "c" is present and unchanged, so it stands in neither list but is still counted: two absent,
  // one different and one the same make 4.
  EXPECT_EQ(paths.paths(), 4u);
}

TEST(DifferenceWordsTest, FixedOrderWhateverTheBits) {
  // The two calls together cover nine bits, and size is in both: it follows the link target here
  // and the modification time in the next call.
  EXPECT_EQ(DifferenceWords(kSizeDiffers | kLinkTargetDiffers | kModeDiffers | kContentDiffers |
                            kKindDiffers | kUnreadable),
            (std::vector<std::string_view>{"kind", "content", "mode", "link target", "size",
                                           "unreadable"}));
  EXPECT_EQ(DifferenceWords(kTimeDiffers | kGroupDiffers | kOwnerDiffers | kSizeDiffers),
            (std::vector<std::string_view>{"owner", "group", "modification time", "size"}));
  EXPECT_TRUE(DifferenceWords(0).empty());
}

// The whole text, as programs read it: every key in its place, strings
// escaped, empty lists as [].
TEST(StateJsonTest, WholeText) {
  StateReport report;
  report.medium = "/m\"edium";
  report.install_dir = "/opt/x";
  report.install_dir_exists = true;
  PackageReport required;
  required.module = "Base tools";
  // The module number is text and keeps its leading zero in the JSON, unlike the package's number,
  // which is written as a bare integer.
  required.module_number = "01";
  required.package = "Base tools directory";
  required.required = true;
  // Its number is left unset and comes out as 0, the value expected for this required package.
  required.default_taken = required.selected = true;
  required.paths.Add("tools", PathFinding{true, 0, ""});
  PackageReport editor;
  editor.module = "Base tools";
  editor.module_number = "01";
  editor.package = "Text\teditor";
  editor.number = 1;
  editor.default_taken = true;
  editor.removal = true;
  // This path alone makes the package "different", although two of its four paths are absent.
  editor.paths.Add("tools/edit",
                   PathFinding{true, kContentDiffers | kModeDiffers | kTimeDiffers, ""});
  editor.paths.Add("tools/edit.hlp", PathFinding{false, 0, ""});
  editor.paths.Add("tools/\xff", PathFinding{false, 0, ""});
  editor.paths.Add("tools/lnk", PathFinding{true, kLinkTargetDiffers, ""});
  // The packages are written in the order of this list.
  report.packages = {required, editor};
  EXPECT_EQ(StateJson(report),
            "{\n"
            "  \"medium\": \"/m\\\"edium\",\n"
            "  \"install_dir\": \"/opt/x\",\n"
            "  \"install_dir_exists\": true,\n"
            "  \"interrupted_load\": false,\n"
            "  \"packages\": [\n"
            "    {\n"
            "      \"module\": \"Base tools\", \"module_number\": \"01\",\n"
            "      \"package\": \"Base tools directory\", \"number\": 0,\n"
            "      \"required\": true, \"default\": true, \"selected\": true, \"removal\": false,\n"
            "      \"state\": \"installed\",\n"
            "      \"paths\": 1,\n"
            "      \"absent\": [],\n"
            "      \"different\": []\n"
            "    },\n"
            "    {\n"
            "      \"module\": \"Base tools\", \"module_number\": \"01\",\n"
            "      \"package\": \"Text\\u0009editor\", \"number\": 1,\n"
            "      \"required\": false, \"default\": true, \"selected\": false, \"removal\": true,\n"
            "      \"state\": \"different\",\n"
            "      \"paths\": 4,\n"
            "      \"absent\": [\"tools/edit.hlp\", \"tools/\\udcff\"],\n"
            "      \"different\": [{\"path\": \"tools/edit\", \"differs\": [\"content\", \"mode\", "
            "\"modification time\"]}, "
            "{\"path\": \"tools/lnk\", \"differs\": [\"link target\"]}]\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

// With no packages the list closes on the same line as "[]", and the flags nobody set come out as
// false.
TEST(StateJsonTest, NoPackages) {
  StateReport report;
  report.medium = "/m";
  report.install_dir = "/i";
  EXPECT_EQ(StateJson(report),
            "{\n  \"medium\": \"/m\",\n  \"install_dir\": \"/i\",\n"
            "  \"install_dir_exists\": false,\n  \"interrupted_load\": false,\n"
            "  \"packages\": []\n}\n");
}

}  // namespace
}  // namespace installer::checking
