/*
 * Checks both halves of a disk space check: the kilobytes a selection needs and the kilobytes a
 * file system has free. CalculateSize reads table-of-contents lines from a scratch file, while
 * KBAvailable takes its figures from a fake system, so its results do not depend on the machine's
 * disk. When their input cannot be read, both functions end the run with status 1 and a message on
 * the error stream; ExitStatusOf turns that exit into a value to compare.
 */
#include "operations/space_estimate.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "doubles/fake_system.h"
#include "doubles/test_console.h"
#include "support/scratch.h"
#include "support/toc_builder.h"
#include "unit/operations/operations_fixture.h"

namespace installer {
namespace {

using operations_test::ExitStatusOf;
using testing_support::ScratchDir;
using testing_support::TestConsole;
using testing_support::TocEntry;

std::string Entries(const std::vector<long>& sizes) {
  std::string text;
  for (long size : sizes) text += TocEntry(1, 'F', 'O', "Tools", "02", size, "tools/x");
  return text;
}

// The division rounds down for one entry at a time, before its extra kilobyte is added: sizes 0,
// 1023, 1024 and 5000 give 1 + 1 + 2 + 5 = 9.
TEST(CalculateSizeTest, CountsSizeDividedBy1024PlusOnePerEntry) {
  // A line with its size field starting at column 68, then `field`.
  const std::string prefix = TocEntry(1, 'F', 'O', "Tools", "02", 0, "").substr(0, 68);
  // A line without a usable size still costs its one kilobyte. In the last case 999999999999 /
  // 1024 rounds down to 976562499, so an entry counts 976562500, and five of them exceed 32 bits.
  const struct {
    std::string name;
    std::string content;
    std::int64_t kilobytes;
  } cases[] = {
      {"empty selection", "", 0},
      {"the four examples", Entries({0, 1023, 1024, 5000}), 9},
      {"around the boundaries", Entries({0, 1023, 1024, 2047, 2048}), 1 + 1 + 2 + 2 + 3},
      {"blanks before the digits", prefix + "   1024     tools/x\n", 2},
      {"no number counts 0 bytes", prefix + "   abc      tools/x\n", 1},
      {"line ending before the field", "01 F O Tools\n", 1},
      {"beyond 32 bits",
       Entries({999999999999, 999999999999, 999999999999, 999999999999, 999999999999}),
       5 * 976562500LL},
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    scratch.Write("pak", c.content);
    TestConsole t;
    EXPECT_EQ(CalculateSize(t.console, scratch / "pak"), c.kilobytes) << c.name;
    EXPECT_EQ(t.out.str(), "") << c.name;
  }
}

TEST(CalculateSizeTest, UnreadableSelectionEndsTheRun) {
  ScratchDir scratch;
  TestConsole t;
  const std::string missing = scratch / "pak";
  EXPECT_EQ(ExitStatusOf([&] { CalculateSize(t.console, missing); }), 1);
  EXPECT_EQ(t.err.str(), missing + ": No such file or directory\n");
}

using FakeSystemQuery = testing_support::FakeSystem;

// The block count is divided by 1024 first and then multiplied by the unit in bytes, which yields
// kilobytes: 1'000'000 / 1024 = 976, and 976 * 4096 = 3'997'696. The remainder is dropped, so 1023
// blocks give 0.
TEST(KBAvailableTest, WholeMultiplesOf1024BlocksTimesTheUnit) {
  // 2^30 blocks / 1024 * 4096 = 2^32, the first value that 32 bits cannot hold.
  constexpr std::uint64_t k4TiBInKilobytes = std::uint64_t{1} << 32;
  const struct {
    std::string name;
    FreeSpaceFigures figures;  // frsize, bsize, bfree, bavail
    bool super_user;
    std::uint64_t kilobytes;
  } cases[] = {
      {"the example", {4096, 4096, 1'000'000, 1'000'000}, false, 3'997'696},
      {"fragment size 0 takes the block size", {0, 4096, 1'000'000, 1'000'000}, false, 3'997'696},
      {"fragment size wins over block size", {1024, 4096, 2048, 2048}, false, 2048},
      {"others get the available blocks", {4096, 4096, 2'048'000, 1'024'000}, false, 1000 * 4096},
      {"the super-user gets the reserve too",
       {4096, 4096, 2'048'000, 1'024'000},
       true,
       2000 * 4096},
      {"fewer than 1024 blocks", {4096, 4096, 1023, 1023}, false, 0},
      {"4 TiB and more does not wrap",
       {4096, 4096, 0, std::uint64_t{1} << 30},
       false,
       k4TiBInKilobytes},
      {"far beyond",
       {65536, 65536, 0, std::uint64_t{1} << 40},
       false,
       (std::uint64_t{1} << 30) * 65536},
  };
  for (const auto& c : cases) {
    FakeSystemQuery system;
    system.figures = c.figures;
    system.super_user = c.super_user;
    TestConsole t;
    EXPECT_EQ(KBAvailable(t.console, system, "/opt/x"), c.kilobytes) << c.name;
    EXPECT_EQ(system.asked, "/opt/x");
  }
}

TEST(KBAvailableTest, FailedQueryEndsTheRun) {
  FakeSystemQuery system;
  TestConsole t;
  EXPECT_EQ(ExitStatusOf([&] { KBAvailable(t.console, system, "/opt/x"); }), 1);
  EXPECT_EQ(t.err.str(), "/opt/x: No such file or directory\n");
}

}  // namespace
}  // namespace installer
