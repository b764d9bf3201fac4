#include "checking/package_states.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "support/toc_builder.h"

namespace installer::checking {
namespace {

using testing_support::ScratchDir;
using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

// The checked entries and the catalogue read the table of contents apart;
// each entry's paths must reach the package the installer takes it with:
// a module's lines gathered from wherever they stand, continuation lines
// by flag or by a repeated title, required lines as packages of their own.
TEST(PackageStatesTest, EachEntryReachesItsPackage) {
  ScratchDir dir;
  dir.Write("01.toc", TocTitle("T") + TocHeader(1, 'A', "One") +
                          TocEntry(1, 'D', 'R', "Directory", "02", 0, "d") +
                          TocHeader(2, ' ', "Two") +
                          TocEntry(2, 'F', 'O', "Other", "02", 1, "two") +
                          TocEntry(1, 'F', 'O', "Alpha", "02", 1, "d/a") +
                          TocEntry(1, 'F', 'O', "Alpha", "02", 1, "d/a2") +
                          TocEntry(1, 'F', '*', "Alpha", "02", 1, "d/a3") +
                          TocEntry(1, 'F', 'O', "Beta", "02", 1, "d/b") +
                          TocEntry(1, 'F', 'R', "More", "02", 1, "d/r"));
  std::ostringstream out;
  Report report(out);
  const auto entries = CheckTableOfContents(dir / "01.toc", "01.toc", report);
  ASSERT_TRUE(entries.has_value());
  const auto catalogue = ReadPackageCatalogue(dir / "01.toc");
  ASSERT_TRUE(catalogue.has_value());
  // Module 01 answered with Beta alone; module 02 left at its default.
  std::vector<ModuleChoice> choices{{ModuleChoice::Kind::kNumbers, {2}},
                                    DefaultChoice(catalogue->modules[1])};
  PackageStates states(*catalogue, choices, {}, *entries);
  for (const CheckedEntry& entry : *entries)
    states.Found({entry.line}, entry.members.front(), PathFinding{true, 0, ""});

  std::vector<std::string> seen;
  for (const PackageReport& package : states.packages()) {
    std::string text = package.module_number + " " + package.package + " " +
                       std::to_string(package.number) + (package.required ? " R" : "") +
                       (package.default_taken ? " default" : "") +
                       (package.selected ? " selected" : "") + ":";
    for (std::size_t i = 0; i < package.paths.paths(); ++i) text += "+";
    seen.push_back(text);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "01 Directory 0 R default selected:+",
                      "01 Alpha 1 default:+++",
                      "01 Beta 2 default selected:+",
                      "01 More 0 R default selected:+",
                      "02 Other 1:+",
                  }));
}

}  // namespace
}  // namespace installer::checking
