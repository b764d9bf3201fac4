// The links of the members loading extracts, judged once every archive is
// read: a link may reach its target through a link that a later archive
// brings, or leave the install directory through one.
#include "checking/product_links.h"

#include <sys/stat.h>

#include <sstream>

#include <gtest/gtest.h>

namespace installer::checking {
namespace {

Member Entry(std::string name, mode_t type, std::string target = "") {
  Member member;
  member.name = std::move(name);
  member.type = type;
  member.symlink = std::move(target);
  return member;
}

TEST(ProductLinksTest, LinksAreFollowedThroughTheWholeProduct) {
  ProductLinks product;
  product.Add(Entry("doc/cpp/README.Bugs", S_IFLNK, "../gcc-12/README.Bugs"), "02.tar");
  product.Add(Entry("bin/libc.so", S_IFLNK, "../lib/system/libc.so"), "02.tar");
  product.Add(Entry("doc/cpp/NEWS", S_IFLNK, "../gcc-12/NEWS"), "02.tar");
  product.Add(Entry("doc/gcc-12-base/README.Bugs", S_IFREG), "03.tar");
  product.Add(Entry("doc/gcc-12", S_IFLNK, "gcc-12-base"), "03.tar");
  product.Add(Entry("lib/system", S_IFLNK, "/usr/lib"), "03.tar");
  std::ostringstream out;
  Report report(out);
  product.Finish(report);
  EXPECT_EQ(out.str(),
            "02.tar: member bin/libc.so: warning: a symbolic link to ../lib/system/libc.so, "
            "which leads out of the install directory\n"
            "02.tar: member doc/cpp/NEWS: warning: a symbolic link to ../gcc-12/NEWS, which the "
            "medium does not hold: verification reports it missing\n"
            "03.tar: member lib/system: warning: a symbolic link to /usr/lib, which leads out "
            "of the install directory\n");
}

}  // namespace
}  // namespace installer::checking
