#include "authoring/file_pipelines.h"

#include <gtest/gtest.h>

#include "authoring/authoring_error.h"
#include "checksums/sha256.h"
#include "support/scratch.h"

namespace installer::authoring {
namespace {

using testing_support::ScratchDir;

std::vector<std::string> Shell(const std::string& command) { return {"/bin/sh", "-c", command}; }

// More pipelines than may run at once, of one program and of three, with
// outputs from nothing to a few megabytes: every file holds its own
// pipeline's output, and its checksum is that of the file, in the order of
// the pipelines.
TEST(FilePipelines, EachFileHoldsItsOutputAndItsChecksum) {
  ScratchDir dir;
  const std::vector<std::vector<std::vector<std::string>>> programs = {
      {Shell("printf 'first\\n'")},
      {Shell("head -c 3000000 /dev/zero"), {"/usr/bin/tr", "\\0", "x"}, Shell("cat")},
      {Shell("true")},
      {Shell("seq 1 200000"), {"/usr/bin/tac"}},
      {Shell("printf last")},
  };
  std::vector<FilePipeline> pipelines;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    FilePipeline& pipeline = pipelines.emplace_back();
    pipeline.programs = programs[i];
    pipeline.doing.assign(programs[i].size(), "making f" + std::to_string(i));
    pipeline.file = dir / ("f" + std::to_string(i));
  }
  for (const int at_once : {1, 2, 8}) {
    SCOPED_TRACE(at_once);
    PosixCommandRunner runner;
    const std::vector<std::string> checksums = RunFilePipelines(runner, pipelines, at_once);
    ASSERT_EQ(checksums.size(), pipelines.size());
    for (std::size_t i = 0; i < pipelines.size(); ++i)
      EXPECT_EQ(checksums[i], checking::FileChecksum(pipelines[i].file)) << i;
    EXPECT_EQ(dir.Read("f0"), "first\n");
    EXPECT_EQ(dir.Read("f1"), std::string(3000000, 'x'));
    EXPECT_EQ(dir.Read("f2"), "");
    EXPECT_EQ(dir.Read("f3").substr(0, 14), "200000\n199999\n");
    EXPECT_EQ(dir.Read("f4"), "last");
  }
}

// The last failing program of a pipeline is named: one that fails makes
// those before it fail too (they write into a closed pipe).
TEST(FilePipelines, AFailureNamesTheLastFailingProgram) {
  ScratchDir dir;
  const struct {
    std::vector<std::vector<std::string>> programs;
    std::string message;
  } cases[] = {
      {{Shell("exit 2"), Shell("cat")}, "mkmedium: /bin/sh failed step 0"},
      {{Shell("yes"), {"/bin/false"}}, "mkmedium: /bin/false failed step 1"},
      {{Shell("yes"), Shell("head -c 10"), Shell("exit 1")}, "mkmedium: /bin/sh failed step 2"},
  };
  for (const auto& c : cases) {
    FilePipeline pipeline;
    pipeline.programs = c.programs;
    for (std::size_t i = 0; i < c.programs.size(); ++i)
      pipeline.doing.push_back("step " + std::to_string(i));
    pipeline.file = dir / "out";
    PosixCommandRunner runner;
    std::string message;
    try {
      RunFilePipelines(runner, {pipeline, pipeline}, 2);
    } catch (const AuthoringError& fault) {
      message = fault.what();
    }
    EXPECT_EQ(message, c.message);
  }
}

}  // namespace
}  // namespace installer::authoring
