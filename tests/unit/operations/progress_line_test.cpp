#include "operations/progress_line.h"

#include <gtest/gtest.h>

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
      {std::string(100, 'a') + ".tar", mb, 2 * mb, 1.0,
       "..." + std::string(27, 'a') + ".tar: 1.0 MB of 2.0 MB (50%), 1.0 MB/s, 0:01 left"},
  };
  for (const auto& c : cases) {
    const std::string text = ProgressLine::Text(c.archive, c.done, c.total, c.seconds);
    EXPECT_EQ(text, c.text);
    EXPECT_LE(text.size(), 79u);
  }
}

}  // namespace
}  // namespace installer
