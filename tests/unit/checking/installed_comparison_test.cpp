#include "checking/installed_comparison.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/scratch.h"

namespace installer::checking {
namespace {

using testing_support::ScratchDir;

// A member's data served from a string, in pieces of at most 1000 bytes,
// as an archive serves it.
class StringData final : public MemberData {
 public:
  explicit StringData(std::string data) : data_(std::move(data)) {}
  long Read(void* buffer, std::size_t size) override {
    const std::size_t count = std::min({size, data_.size() - at_, std::size_t{1000}});
    std::memcpy(buffer, data_.data() + at_, count);
    at_ += count;
    return static_cast<long>(count);
  }

 private:
  std::string data_;
  std::size_t at_ = 0;
};

Member File(const std::string& name, std::size_t size) {
  Member member;
  member.name = name;
  member.type = S_IFREG;
  member.size = static_cast<std::int64_t>(size);
  // As the scratch files are written.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  member.permissions = 0666 & ~mask;
  return member;
}

// Comparisons made on other threads and those made in place (members too
// large to copy) report in the order the members came, and only at Drain;
// many members at once pass through the bounded queue intact; with no
// thread at all, the caller compares everything.
TEST(InstalledComparisonTest, FindingsKeepTheMembersOrder) {
  ScratchDir dir;
  const std::string big(InstalledComparison::kCopiedMemberMax + 4096, 'b');
  std::string big_changed = big;
  big_changed[big.size() - 1] = 'x';
  dir.Write("inst/small", "small\n");
  dir.Write("inst/big", big_changed);
  dir.Write("inst/same", "same\n");
  dir.Write("inst/big_same", big);
  for (int i = 0; i < 3000; ++i) dir.Write("inst/many/f" + std::to_string(i), "f\n");

  const std::string toc = "01.toc";
  const std::string archive = "02.tar";
  for (const unsigned threads : {0u, 1u, 3u}) {
    SCOPED_TRACE(threads);
    std::ostringstream out;
    Report report(out);
    InstalledComparison comparison(dir / "inst", true, report, threads);
    const auto compare = [&](const Member& member, const std::string& data) {
      StringData source(data);
      comparison.Compare(member, source, std::nullopt, toc, 1, archive);
    };
    compare(File("small", 6), "SMALL\n");
    compare(File("big", big.size()), big);
    compare(File("gone", 3), "abc");
    compare(File("same", 5), "same\n");
    compare(File("big_same", big.size()), big);
    for (int i = 0; i < 3000; ++i)
      compare(File("many/f" + std::to_string(i), 2), i == 2999 ? "g\n" : "f\n");
    comparison.Drain();
    EXPECT_EQ(comparison.compared(), 3005u);
    EXPECT_EQ(comparison.differing(), 3u);
    EXPECT_EQ(comparison.absent(), 1u);
    const std::string inst = dir / "inst";
    EXPECT_EQ(out.str(), inst + "/small: contents differ from the member in 02.tar\n" + inst +
                             "/big: contents differ from the member in 02.tar\n" + inst +
                             "/gone: absent\n" + inst +
                             "/many/f2999: contents differ from the member in 02.tar\n");
    EXPECT_EQ(report.problems(), 4u);
  }
}

}  // namespace
}  // namespace installer::checking
