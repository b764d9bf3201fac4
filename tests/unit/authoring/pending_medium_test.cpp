#include "authoring/pending_medium.h"

#include <gtest/gtest.h>

namespace installer::authoring {
namespace {

// The files that a new medium replaces in an existing output directory.
TEST(PendingMediumTest, MediumFileNames) {
  for (const char* name : {"01.toc", "01.TOC;1", "01.toc-1", "02.tar", "ab.tar;1", "9z.TAR-1",
                           "02tar.z", "03tar.Z", "04TAR.Z", "...tar"})
    EXPECT_TRUE(IsMediumFileName(name)) << name;
  for (const char* name : {"install", "de.nls", "02.toc", "002.tar", "2.tar", "02.tar.gz",
                           "02tar.gz", "02.tar;2", "02TAR.z", "01.toc;2"})
    EXPECT_FALSE(IsMediumFileName(name)) << name;
}

}  // namespace
}  // namespace installer::authoring
