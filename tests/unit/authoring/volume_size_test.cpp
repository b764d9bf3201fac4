/*
 * Checks the warning for archive volumes with many members, using a table of contents filled in by
 * hand. With a limit of 2, volume 02 with exactly 2 members passes, while 01 with 3 and 03 with 4
 * get a line each.
 */
#include "authoring/volume_size.h"

#include <sstream>

#include <gtest/gtest.h>

namespace installer::authoring {
namespace {

TEST(WarnOfLargeVolumesTest, OneLineForEachVolumeOverTheLimit) {
  TableOfContents toc;
  toc.volumes = {{"01", {"a", "b", "c"}}, {"02", {"a", "b"}}, {"03", {"a", "b", "c", "d"}}};
  std::ostringstream err;
  WarnOfLargeVolumes(toc, err, 2);
  EXPECT_EQ(err.str(),
            "mkmedium: warning: archive volume 01 holds 3 members; loading more than 2 from one "
            "volume takes minutes (the extractor compares every member with every name), so "
            "spread them over more archive volumes\n"
            "mkmedium: warning: archive volume 03 holds 4 members; loading more than 2 from one "
            "volume takes minutes (the extractor compares every member with every name), so "
            "spread them over more archive volumes\n");
  // Without a third argument the default limit applies; it must be at least 4 for volume 03 to
  // stay quiet.
  std::ostringstream quiet;
  WarnOfLargeVolumes(toc, quiet);
  EXPECT_EQ(quiet.str(), "");
}

}  // namespace
}  // namespace installer::authoring
