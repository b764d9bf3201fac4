#include "operations/progress_line.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace installer {
namespace {

TEST(ProgressLineTest, TextOfTheLine) {
  const std::uint64_t mb = 1024 * 1024;
  const struct {
    std::string archive;
    std::uint64_t done, total;
    double seconds;
    std::string text;
  } cases[] = {
      {"02.tar", 5 * mb, 20 * mb, 2.0, "02.tar: 5.0 MB of 20.0 MB (25%), 2.5 MB/s, 0:06 left"},
      {"02tar.z", 0, 20 * mb, 0.25, "02tar.z: 0 bytes of 20.0 MB (0%), 0 bytes/s"},
      {"02tar.z", 3000, 12000, 1.0, "02tar.z: 2.9 KB of 11.7 KB (25%), 2.9 KB/s, 0:03 left"},
      {"02.tar", 30 * mb, 20 * mb, 1.0, "02.tar: 20.0 MB of 20.0 MB (100%), 20.0 MB/s, 0:00 left"},
      {"03.TAR;1", mb, 9000 * mb, 1.0, "03.TAR;1: 1.0 MB of 8.8 GB (0%), 1.0 MB/s, 2:29:59 left"},
  };
  for (const auto& c : cases) {
    const std::string text = ProgressLine::Text(c.archive, c.done, c.total, c.seconds);
    EXPECT_EQ(text, c.text);
    EXPECT_LE(text.size(), 79u);
  }
}

// On a narrower terminal the line never reaches the last column: the rate
// goes first, then the bytes, then the time left, then the archive's name
// is cut from its start, then left out; at last nothing is drawn.
TEST(ProgressLineTest, FitsTheTerminalsWidth) {
  const std::uint64_t mb = 1024 * 1024;
  const std::string longest(100, 'a');
  const struct {
    std::string archive;
    std::size_t columns;
    std::string text;
  } cases[] = {
      {"02.tar", 200, "02.tar: 5.0 MB of 20.0 MB (25%), 2.5 MB/s, 0:06 left"},
      {"02.tar", 53, "02.tar: 5.0 MB of 20.0 MB (25%), 2.5 MB/s, 0:06 left"},
      {"02.tar", 52, "02.tar: 5.0 MB of 20.0 MB (25%), 0:06 left"},
      {"02.tar", 43, "02.tar: 5.0 MB of 20.0 MB (25%), 0:06 left"},
      {"02.tar", 42, "02.tar: 25%, 0:06 left"},
      {"02.tar", 23, "02.tar: 25%, 0:06 left"},
      {"02.tar", 22, "02.tar: 25%"},
      {"02.tar", 12, "02.tar: 25%"},
      {"02.tar", 11, "...ar: 25%"},
      {"02.tar", 10, "...r: 25%"},
      {"02.tar", 9, "25%"},
      {"02.tar", 4, "25%"},
      {"02.tar", 3, ""},
      {"02.tar", 1, ""},
      {"02.tar", 0, ""},
      // A long name at the usual width: the figures go before the name is
      // cut.
      {longest + ".tar", 80, "..." + std::string(67, 'a') + ".tar: 25%"},
      {longest + ".tar", 121, longest + ".tar: 25%, 0:06 left"},
  };
  for (const auto& c : cases) {
    const std::string text = ProgressLine::Text(c.archive, 5 * mb, 20 * mb, 2.0, c.columns);
    EXPECT_EQ(text, c.text) << c.columns << " columns";
    EXPECT_LT(text.size(), std::max<std::size_t>(c.columns, 1)) << c.columns << " columns";
  }
  // The width taken when the terminal does not tell it.
  EXPECT_EQ(ProgressLine::Text(longest, 5 * mb, 20 * mb, 2.0),
            ProgressLine::Text(longest, 5 * mb, 20 * mb, 2.0, 80));
}

}  // namespace
}  // namespace installer
