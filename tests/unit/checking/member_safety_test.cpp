/*
 * Tests the warnings about archive members that are risky to extract as root, and the rule that
 * decides whether a link leads out of the install directory. The link rule is tried alone on pairs
 * of name and target. Then one MemberSafety gets a run of members through Check, and Finish closes
 * the archive. The findings are compared as one text, so order and wording count too.
 */
#include "checking/member_safety.h"

#include <sys/stat.h>

#include <sstream>

#include <gtest/gtest.h>

namespace installer::checking {
namespace {

TEST(MemberSafetyTest, LinksThatLeaveTheInstallDirectory) {
  const struct {
    const char* name;
    const char* target;
    bool leaves;
  } cases[] = {
      {"bin/tool", "../lib/tool", false},
      {"bin/tool", "../../etc", true},
      {"tool", "..", true},
      {"a/b/c", "../../x", false},
      {"a/b/c", "../../../x", true},
      {"a", "/etc/passwd", true},
      {"a", "./b/../c", false},
      {"a", "b/../../c", true},
      {"a", "", true},
  };
  // A target is resolved from the directory of the link itself: from a/b/c, "../../x" climbs from
  // a/b to the top and stays inside, while a third ".." goes above it. An empty target counts as
  // leaving.
  for (const auto& c : cases)
    EXPECT_EQ(LeavesInstallDirectory(c.name, c.target), c.leaves) << c.name << " -> " << c.target;
}

TEST(MemberSafetyTest, WarnsAboutWhatRootShouldNotExtract) {
  std::ostringstream out;
  Report report(out);
  MemberSafety safety("02.tar", report);
  const auto member = [](std::string name, mode_t type, mode_t permissions = 0644,
                         std::int64_t uid = 0) {
    Member m;
    m.name = std::move(name);
    m.type = type;
    m.permissions = permissions;
    m.uid = uid;
    return m;
  };
  safety.Check(member("ok", S_IFREG));
  safety.Check(member("dev/null", S_IFCHR));
  safety.Check(member("pipe", S_IFIFO));
  safety.Check(member("su", S_IFREG, 04755));
  safety.Check(member("sg", S_IFREG, 02755));
  safety.Check(member("/abs", S_IFREG));
  safety.Check(member("a/../../up", S_IFREG));
  // The one member with an owner other than 0, hence the count of 1 and the "1000:0" in the last
  // line.
  Member link = member("ln", S_IFLNK, 0777, 1000);
  link.symlink = "../out";
  safety.Check(link);
  Member hard = member("hard", 0);
  hard.hardlink = "/etc/shadow";
  safety.Check(hard);
  // The ownership warning sums up the whole archive, so it appears after the last member's own
  // warning.
  safety.Finish();
  EXPECT_EQ(out.str(),
            "02.tar: member dev/null: warning: a device node\n"
            "02.tar: member pipe: warning: a FIFO\n"
            "02.tar: member su: warning: set-user-ID\n"
            "02.tar: member sg: warning: set-group-ID\n"
            "02.tar: member /abs: warning: an absolute name\n"
            "02.tar: member a/../../up: warning: a name with a '..' component\n"
            "02.tar: member ln: warning: a symbolic link to ../out, which leads out of the "
            "install directory\n"
            "02.tar: member hard: warning: a hard link to /etc/shadow, which lies out of the "
            "install directory\n"
            "02.tar: warning: 1 member(s) not owned by root, extracted as root with that "
            "owner; the first: ln (1000:0)\n");
  // Warnings do not count as problems: nine lines were written and the count stays 0.
  EXPECT_EQ(report.problems(), 0u);
}

}  // namespace
}  // namespace installer::checking
