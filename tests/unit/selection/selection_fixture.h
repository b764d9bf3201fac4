#pragma once
// A scratch directory with the five working files and a table of contents,
// and the in-process console, for the package selection tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/exit.h"
#include "doubles/test_console.h"
#include "selection/module_index_cache.h"
#include "selection/package_selection.h"
#include "support/scratch.h"
#include "support/toc_builder.h"
#include "system/working_files.h"

namespace installer {

class SelectionTest : public ::testing::Test {
 protected:
  SelectionTest() {
    std::string error;
    working_ = WorkingFiles::Create(scratch_.path(), &error);
    EXPECT_TRUE(working_ != nullptr) << error;
  }

  const WorkingFiles& files() const { return *working_; }
  std::string toc_path() const { return scratch_ / "01.toc"; }
  void WriteToc(const std::string& content) const { scratch_.Write("01.toc", content); }
  std::string Mod() const { return testing_support::ReadFile(files().MOD()); }
  std::string Pak() const { return testing_support::ReadFile(files().PAK()); }
  void SetMod(const std::string& content) const {
    testing_support::WriteFile(files().MOD(), content);
  }
  void SetPak(const std::string& content) const {
    testing_support::WriteFile(files().PAK(), content);
  }

  // SelectModule on the fixture's table of contents with a throw-away
  // console.
  int Select(int n) const {
    testing_support::TestConsole t;
    return SelectModule(t.console, indexes_, toc_path(), files().MOD(), n);
  }

  testing_support::ScratchDir scratch_;
  std::unique_ptr<WorkingFiles> working_;
  // The index cache the fixture's selections share, as a dialogue's do.
  mutable ModuleIndexCache indexes_;
};

// The text a message prints through nprintf, for expected transcripts.
inline std::string MessageText(MessageId id) {
  testing_support::TestConsole t;
  t.console.nprintf(id);
  return t.out.str();
}

}  // namespace installer
