/*
 * Compares members served from memory with files installed in a scratch directory. InstalledTree
 * is tested one path at a time for presence and kinds of difference; InstalledComparison is tested
 * with several thread counts for the order of its findings and of its observer calls. The tests
 * write the files first, then set all times to the members' time, then compare, since a later
 * write would show up as a changed modification time. Results of InstalledComparison are read
 * after Drain.
 */
#include "checking/installed_comparison.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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
  // Returns 0 once everything is served. 2500 bytes read through a 4096-byte buffer come as 1000,
  // 1000, 500 and then 0. at_ never passes the size, so the unsigned subtraction cannot wrap.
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

// Every path below `root` given the time the members here carry (0), so
// that only what a test changes differs.
void TimesOfTheMembers(const std::string& root) {
  // Access time, then modification time. They are set without following links, so a link gets the
  // time itself and one with a missing target causes no failure.
  const timespec epoch[2] = {{0, 0}, {0, 0}};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    ::utimensat(AT_FDCWD, entry.path().c_str(), epoch, AT_SYMLINK_NOFOLLOW);
}

Member File(const std::string& name, std::size_t size) {
  Member member;
  member.name = name;
  member.type = S_IFREG;
  member.size = static_cast<std::int64_t>(size);
  // As the scratch files are written.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The mask can only be read by setting it, hence the two calls above. With a mask of 022 this
  // gives 0644, the mode a file created with 0666 has, so the mode adds no difference of its own.
  member.permissions = 0666 & ~mask;
  return member;
}

// Comparisons made on other threads and those made in place (members too
// large to copy) report in the order the members came, and only at Drain;
// many members at once pass through the bounded queue intact; with no
// thread at all, the caller compares everything.
TEST(InstalledComparisonTest, FindingsKeepTheMembersOrder) {
  ScratchDir dir;
  // Over the copying limit, so this member is compared in place while small ones may still be
  // waiting for a thread; that is what puts the order at risk.
  const std::string big(InstalledComparison::kCopiedMemberMax + 4096, 'b');
  std::string big_changed = big;
  // Only the last byte differs and the size stays equal, so the difference is found only by
  // reading to the very end.
  big_changed[big.size() - 1] = 'x';
  dir.Write("inst/small", "small\n");
  dir.Write("inst/big", big_changed);
  dir.Write("inst/same", "same\n");
  dir.Write("inst/big_same", big);
  for (int i = 0; i < 3000; ++i) dir.Write("inst/many/f" + std::to_string(i), "f\n");
  TimesOfTheMembers(dir / "inst");

  const std::string toc = "01.toc";
  const std::string archive = "02.tar";
  for (const unsigned threads : {0u, 1u, 3u}) {
    SCOPED_TRACE(threads);
    std::ostringstream out;
    Report report(out);
    InstalledComparison comparison(dir / "inst", true, report, threads);
    // The source lives only until this lambda returns, so Compare must have read or copied all it
    // needs by then, even when another thread does the comparing.
    const auto compare = [&](const Member& member, const std::string& data) {
      StringData source(data);
      comparison.Compare(member, source, std::nullopt, toc, 1, archive);
    };
    compare(File("small", 6), "SMALL\n");
    compare(File("big", big.size()), big);
    compare(File("gone", 3), "abc");
    compare(File("same", 5), "same\n");
    compare(File("big_same", big.size()), big);
    // Only the last of the 3000 differs, so its finding must come out behind all the others, under
    // its own name.
    for (int i = 0; i < 3000; ++i)
      compare(File("many/f" + std::to_string(i), 2), i == 2999 ? "g\n" : "f\n");
    comparison.Drain();
    // Five single members and 3000 small ones. The absent one counts as compared but not as
    // differing: "small", "big" and "many/f2999" differ, "gone" is absent, and together they make
    // the 4 problems.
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

// Builds a member with any type and mode; size and link target keep their defaults for
// directories.
Member Of(const std::string& name, mode_t type, mode_t permissions, std::size_t size = 0,
          const std::string& symlink = "") {
  Member member;
  member.name = name;
  member.type = type;
  member.permissions = permissions;
  member.size = static_cast<std::int64_t>(size);
  member.symlink = symlink;
  return member;
}

// Each path of an installed tree against the member the medium has for
// it: whether it is there (by its own status) and the words of its
// differences.
TEST(InstalledTreeTest, FindsPresenceAndEveryDifference) {
  ScratchDir dir;
  const auto file = [&](const std::string& name, const std::string& content, mode_t mode) {
    dir.Write("inst/" + name, content);
    // Sets the mode outright, so the expected modes do not depend on the umask.
    ASSERT_EQ(::chmod((dir / "inst/" + name).c_str(), mode), 0);
  };
  file("same", "abc", 0644);
  file("content", "abd", 0644);
  file("content_mode", "abd", 0755);
  file("mode", "abc", 0600);
  file("size", "abcd", 0644);
  file("file_for_dir", "x", 0755);
  dir.MakeDir("inst/dir");
  ASSERT_EQ(::chmod((dir / "inst/dir").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("same", (dir / "inst/link").c_str()), 0);
  ASSERT_EQ(::symlink("elsewhere", (dir / "inst/retargeted").c_str()), 0);
  ASSERT_EQ(::symlink("missing", (dir / "inst/dangling").c_str()), 0);
  file("touched", "abc", 0644);
  TimesOfTheMembers(dir / "inst");
  // Leaves the access time alone and moves the modification time one day past the epoch. This has
  // to follow TimesOfTheMembers, which would reset it.
  const timespec later[2] = {{0, UTIME_OMIT}, {86400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "inst/touched").c_str(), later, 0), 0);
  // The directory gets the later time as well, yet its case below expects no words: a directory's
  // modification time is not held against it.
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "inst/dir").c_str(), later, 0), 0);

  // A difference in kind stands alone: "link" against a regular member of mode 0644 and 3 bytes
  // gives "kind", with no word on mode, size or content. Other differences add up, as in
  // "content_mode".
  const struct {
    Member member;
    std::string data;
    bool present;
    std::vector<std::string_view> words;
  } cases[] = {
      {Of("same", S_IFREG, 0644, 3), "abc", true, {}},
      {Of("touched", S_IFREG, 0644, 3), "abc", true, {"modification time"}},
      {Of("content", S_IFREG, 0644, 3), "abc", true, {"content"}},
      {Of("content_mode", S_IFREG, 0644, 3), "abc", true, {"content", "mode"}},
      {Of("mode", S_IFREG, 0644, 3), "abc", true, {"mode"}},
      {Of("size", S_IFREG, 0644, 3), "abc", true, {"content", "size"}},
      {Of("file_for_dir", S_IFDIR, 0755), "", true, {"kind"}},
      {Of("dir", S_IFDIR, 0755), "", true, {}},
      {Of("dir", S_IFDIR, 0700), "", true, {"mode"}},
      {Of("link", S_IFLNK, 0777, 0, "same"), "", true, {}},
      {Of("retargeted", S_IFLNK, 0777, 0, "same"), "", true, {"link target"}},
      // A link whose target is missing is there, as the medium has it.
      {Of("dangling", S_IFLNK, 0777, 0, "missing"), "", true, {}},
      {Of("link", S_IFREG, 0644, 3), "abc", true, {"kind"}},
      {Of("gone", S_IFREG, 0644, 3), "abc", false, {}},
      {Of("same/below", S_IFREG, 0644, 3), "abc", false, {}},
      {Of("dangling/below", S_IFREG, 0644, 3), "abc", false, {}},
  };
  InstalledTree tree(dir / "inst", false);
  std::ostringstream out;
  Report report(out);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member.name);
    StringData data(c.data);
    const PathFinding found =
        tree.Compare(c.member, data, std::nullopt, "01.toc", 1, "02.tar", report);
    EXPECT_EQ(found.present, c.present);
    EXPECT_EQ(DifferenceWords(found.differs), c.words);
    // The explanation is filled exactly when there are differences; an absent path has neither
    // words nor explanation.
    EXPECT_EQ(found.why.empty(), c.words.empty()) << found.why;
  }
  // "gone", "same/below" and "dangling/below". A parent that is a regular file or a link to
  // nothing makes a path absent, not an error.
  EXPECT_EQ(tree.absent(), 3u);
}

// An unreadable file is not taken for different contents.
TEST(InstalledTreeTest, UnreadableContentsAreSaidSo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScratchDir dir;
  dir.Write("inst/secret", "abc");
  ASSERT_EQ(::chmod((dir / "inst/secret").c_str(), 0), 0);
  InstalledTree tree(dir / "inst", false);
  std::ostringstream out;
  Report report(out);
  StringData data("abc");
  const PathFinding found =
      tree.Compare(Of("secret", S_IFREG, 0644, 3), data, std::nullopt, "01.toc", 1, "02.tar",
                   report);
  EXPECT_TRUE(found.present);
  // Mode 0 differs from 0644 in its own right; "unreadable" takes the place of "content", since
  // nothing could be compared.
  EXPECT_EQ(DifferenceWords(found.differs),
            (std::vector<std::string_view>{"mode", "unreadable"}));
  EXPECT_EQ(out.str(), dir / "inst/secret" + ": contents cannot be read: Permission denied\n");
}

// The observer hears of every path, with its tag, in the order the members
// came, whichever thread compared them.
TEST(InstalledComparisonObserverTest, TagsInOrder) {
  ScratchDir dir;
  dir.Write("inst/a", "a");
  TimesOfTheMembers(dir / "inst");
  // One byte over the copying limit, enough to have member 300 compared in place in the midst of
  // the small ones.
  const std::string big(InstalledComparison::kCopiedMemberMax + 1, 'b');
  for (const unsigned threads : {0u, 2u}) {
    SCOPED_TRACE(threads);
    std::ostringstream out;
    Report report(out);
    InstalledComparison comparison(dir / "inst", false, report, threads);
    std::vector<std::string> heard;
    // Set before the first Compare, so that the observer hears of every member.
    comparison.Observe([&](const InstalledComparison::Tags& tags, const std::string& member,
                           const PathFinding& found) {
      std::string text;
      for (const std::size_t tag : tags) text += std::to_string(tag) + " ";
      heard.push_back(text + member + (found.present ? " present" : " absent"));
    });
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (int i = 0; i < 600; ++i) {
      const std::string name = i == 0 ? "a" : "f" + std::to_string(i);
      const bool large = i == 300;
      StringData data(large ? big : "a");
      // The first tag is i / 100 in whole numbers, so members 0, 300 and 599 carry 0, 3 and 5; the
      // second is 7 throughout. Tags that got mixed up between members would show in the text
      // heard.
      comparison.Compare(Of(name, S_IFREG, 0666 & ~mask, large ? big.size() : 1), data,
                         std::nullopt, "01.toc", 1, "02.tar",
                         {static_cast<std::size_t>(i) / 100, 7});
    }
    comparison.Drain();
    ASSERT_EQ(heard.size(), 600u);
    EXPECT_EQ(heard[0], "0 7 a present");
    EXPECT_EQ(heard[300], "3 7 f300 absent");
    EXPECT_EQ(heard[599], "5 7 f599 absent");
    // 599 members are absent, yet nothing is written: with false as second argument the findings
    // reach the observer only.
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
}  // namespace installer::checking
