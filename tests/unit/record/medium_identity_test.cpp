#include "record/medium_identity.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

// The identity without a list is what sha256sum gives for the lines
// sha256sum would print: `sha256sum 01.toc 02.tar | sha256sum`.
TEST(MediumIdentityTest, WithoutAListTheFilesInTheOrderRead) {
  const std::string toc(64, 'a');
  const std::string archive(64, 'b');
  EXPECT_EQ(MediumIdentityOfFiles({{"01.toc", toc}, {"02.tar", archive}}),
            MediumIdentityOfList(toc + "  01.toc\n" + archive + "  02.tar\n"));
  EXPECT_NE(MediumIdentityOfFiles({{"01.toc", toc}, {"02.tar", archive}}),
            MediumIdentityOfFiles({{"01.toc", toc}, {"02.tar", toc}}));
  // sha256sum of the empty input.
  EXPECT_EQ(MediumIdentityOfList(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace installer
