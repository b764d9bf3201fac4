#include "medium/toc_format.h"

#include <gtest/gtest.h>

#include "medium/toc_entry.h"
#include "support/toc_builder.h"

namespace installer {
namespace {

// The writer's lines are the ones the fixtures write by hand, and the
// readers' accessors find every field where it was put.
TEST(TocFormatTest, LinesReadBackThroughTheReadersColumns) {
  const std::string entry =
      toc::FormatEntryLine(7, 'F', 'O', "Text editor", "02", 48213, "tools/edit");
  EXPECT_EQ(entry,
            testing_support::TocEntry(7, 'F', 'O', "Text editor", "02", 48213, "tools/edit"));
  EXPECT_EQ(toc::ModuleNumber(entry), "07");
  EXPECT_EQ(toc::EntryKind(entry), 'F');
  EXPECT_EQ(toc::PackageFlag(entry), 'O');
  EXPECT_EQ(toc::Title(entry), "Text editor" + std::string(43, ' '));
  EXPECT_EQ(toc::Volume(entry), "02");
  EXPECT_EQ(toc::MemberText(entry), "tools/edit");
  EXPECT_EQ(toc::Path(entry), "tools/edit");

  EXPECT_EQ(toc::FormatModuleHeader(12, true, "Base tools"),
            testing_support::TocHeader(12, 'A', "Base tools"));
  EXPECT_EQ(toc::FormatModuleHeader(2, false, "Sample data"), "02 *   Sample data\n");
  EXPECT_EQ(toc::FormatTitleLine("Release 2"), testing_support::TocTitle("Release 2"));
}

// At the limits the line is exactly 511 characters, the title fills its 54
// columns, and the largest size still leaves a blank before the path, so a
// path of digits is not read as part of the size.
TEST(TocFormatTest, FieldsAtTheirLimitsStayInTheirColumns) {
  const std::string title(toc::kTitleWidth, 't');
  const std::string path = "9" + std::string(toc::kMaxPathLength - 1, 'p');
  const std::string line = toc::FormatEntryLine(99, 'D', '*', title, "zz", toc::kMaxSize, path);
  EXPECT_EQ(line.size(), toc::kMaxLineLength);
  EXPECT_EQ(toc::Title(line), title);
  EXPECT_EQ(toc::Volume(line), "zz");
  EXPECT_EQ(line.substr(toc::kSizeColumn, toc::kSizeWidth), "99999999999 ");
  EXPECT_EQ(toc::Path(line), path);
  EXPECT_EQ(toc::FormatTitleLine(std::string(toc::kMaxDistributionTitle, 'x')).size(),
            toc::kMaxLineLength);
  EXPECT_EQ(toc::FormatModuleHeader(1, true, std::string(toc::kMaxModuleTitle, 'x')).size(),
            toc::kMaxLineLength);
}

}  // namespace
}  // namespace installer
