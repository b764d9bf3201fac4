// The archives mkmedium writes: the same bytes from the same tree, however
// many processors compress them and with either compressor; a compressor
// that fails ends the build with a message naming it, and nothing is left.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const char kManifest[] =
    "title T\n"
    "module M [all]\n"
    "  optional \"Big\" 02: big/...\n"
    "  optional \"Small\" 03: small/...\n";

// A tree whose archives a parallel compressor splits into many blocks: two
// volumes of unequal size, text-like files of a few bytes to a megabyte.
void StageTree(const ScratchDir& dir) {
  std::string text;
  for (int line = 0; text.size() < 1'500'000; ++line)
    text += "line " + std::to_string(line) + " of " + std::to_string(line * 7919 % 1000) + "\n";
  for (int i = 0; i < 6; ++i)
    dir.Write("staging/big/part" + std::to_string(i), text.substr(0, 1'500'000 >> i));
  for (int i = 0; i < 20; ++i)
    dir.Write("staging/small/f" + std::to_string(i), text.substr(i * 100, 100 + i * 997));
}

ProgramRun Make(const ScratchDir& dir, const std::vector<std::string>& before,
                const std::vector<std::string>& options, const std::string& search_path,
                const std::string& medium) {
  ProgramCall call;
  call.program = before.empty() ? MKMEDIUM_BINARY : before.front();
  call.arguments.assign(before.empty() ? before.begin() : before.begin() + 1, before.end());
  if (!before.empty()) call.arguments.push_back(MKMEDIUM_BINARY);
  call.arguments.insert(call.arguments.end(), options.begin(), options.end());
  call.arguments.insert(call.arguments.end(), {"--no-installer", "m.manifest", "staging", medium});
  call.directory = dir.path();
  call.environment = {{"PATH", search_path}};
  return RunProgram(call);
}

// `command` run by the shell in `directory`: its standard output, and
// whether it ended with status 0.
std::pair<std::string, bool> Shell(const std::string& directory, const std::string& command) {
  ProgramCall call;
  call.program = "/bin/sh";
  call.arguments = {"-c", command};
  call.directory = directory;
  const ProgramRun run = RunProgram(call);
  return {run.out, run.status == 0};
}

TEST(MkmediumArchives, TheSameTreeGivesTheSameBytes) {
  ScratchDir dir;
  StageTree(dir);
  dir.Write("m.manifest", kManifest);
  dir.MakeDir("no-pigz");
  const struct {
    std::string medium;
    std::vector<std::string> before;  // a program mkmedium runs under
    std::vector<std::string> options;
    std::string search_path;
  } runs[] = {
      {"plain", {}, {}, "/usr/bin:/bin"},
      {"plain-again", {}, {}, "/usr/bin:/bin"},
      {"pigz", {}, {"--gzip"}, "/usr/bin:/bin"},
      {"pigz-one-processor", {"/usr/bin/taskset", "-c", "0"}, {"--gzip"}, "/usr/bin:/bin"},
      {"gzip", {}, {"--gzip"}, dir / "no-pigz"},
  };
  for (const auto& run : runs) {
    const ProgramRun made = Make(dir, run.before, run.options, run.search_path, run.medium);
    ASSERT_EQ(made.status, 0) << run.medium << ": " << made.err;
    EXPECT_EQ(made.err, "") << run.medium;
    // The checksum list, taken as the archives were written, matches them.
    const auto [checked, sums_match] = Shell(dir / run.medium, "sha256sum -c 00.sum");
    EXPECT_TRUE(sums_match) << run.medium << ": " << checked;
  }
  for (const char* file : {"00.sum", "01.toc", "02.tar", "03.tar"})
    EXPECT_EQ(dir.Read(std::string("plain-again/") + file), dir.Read(std::string("plain/") + file))
        << file;
  for (const char* file : {"00.sum", "01.toc", "02tar.z", "03tar.z"})
    EXPECT_EQ(dir.Read(std::string("pigz-one-processor/") + file),
              dir.Read(std::string("pigz/") + file))
        << file;
  // Either compressor's archives hold the plain archives' bytes.
  for (const char* medium : {"pigz", "gzip"}) {
    for (const std::string volume : {"02", "03"}) {
      const auto [unpacked, ok] = Shell(dir / medium, "gunzip -c " + volume + "tar.z");
      EXPECT_TRUE(ok) << medium;
      EXPECT_EQ(unpacked, dir.Read("plain/" + volume + ".tar")) << medium << " " << volume;
    }
  }
}

// A compressor that fails, however it fails, ends the build: the message
// names it and the archive, and the output directory is as it was.
TEST(MkmediumArchives, AFailingCompressorLeavesNothing) {
  const struct {
    std::string what;
    std::string script;  // the pigz found first in PATH
  } compressors[] = {
      {"ends at once with status 1", "exit 1"},
      {"reads everything, writes some, then fails", "head -c 1000; cat >/dev/null; exit 3"},
      {"killed", "head -c 100000; kill -9 $$"},
  };
  for (const auto& compressor : compressors) {
    SCOPED_TRACE(compressor.what);
    ScratchDir dir;
    StageTree(dir);
    dir.Write("m.manifest", kManifest);
    dir.Write("medium/notes", "an earlier medium's notes");
    dir.Write("bin/pigz", "#!/bin/sh\n" + compressor.script + "\n");
    ASSERT_EQ(chmod((dir / "bin/pigz").c_str(), 0755), 0);
    const std::vector<std::string> before = dir.List();
    const ProgramRun made = Make(dir, {}, {"--gzip"}, dir / "bin" + ":/usr/bin:/bin", "medium");
    EXPECT_EQ(made.status, 1);
    // Either volume may be the one found failing first.
    EXPECT_TRUE(made.err == "mkmedium: " + (dir / "bin/pigz") + " failed compressing 02tar.z\n" ||
                made.err == "mkmedium: " + (dir / "bin/pigz") + " failed compressing 03tar.z\n")
        << made.err;
    EXPECT_EQ(dir.List(), before);
  }
}

}  // namespace
