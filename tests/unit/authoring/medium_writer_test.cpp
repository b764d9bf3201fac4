#include "authoring/medium_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "authoring/authoring_error.h"
#include "support/scratch.h"

namespace installer::authoring {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;

// The table of contents of the sample medium, as the installer's
// transcripts know it.
const char kSampleToc[] =
    "   Sample Software Distribution, Release 2\n"
    "01 * A Base tools\n"
    "01 D R Base tools directory                                      02 0           tools\n"
    "01 F O Text editor                                               02 51          tools/edit\n"
    "01 F O Text editor                                               02 45          "
    "tools/edit.hlp\n"
    "01 F O File viewer                                               03 47          tools/view\n"
    "02 *   Sample data\n"
    "02 F O Sample maps                                               03 4598        "
    "data/maps.dat\n"
    "02 F * Sample maps                                               03 191         "
    "data/maps.idx\n"
    "02 F O Coast lines                                               03 1744        "
    "data/coast.dat\n"
    "03 * A Documentation\n"
    "03 F R Read me first                                             02 45          doc/README\n"
    "03 F O Manual pages                                              03 66          "
    "doc/man/install.1\n";

// The member names of a tar archive, in order, as GNU tar lists them.
std::string Members(const std::string& archive, bool compressed = false) {
  const std::string command =
      (compressed ? "gzip -dc '" + archive + "' | /bin/tar tf -" : "/bin/tar tf '" + archive + "'") +
      " 2>&1";
  std::string listing;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) listing += buffer;
    pclose(pipe);
  }
  return listing;
}

// Runs the real tar and gzip, but lets a test make one program fail.
class FailingRunner : public PosixCommandRunner {
 public:
  explicit FailingRunner(std::string failing) : failing_(std::move(failing)) {}
  int RunProgram(const std::vector<std::string>& argv) override {
    if (argv[0] == failing_) return 1 << 8;  // exit status 1
    return PosixCommandRunner::RunProgram(argv);
  }

 private:
  std::string failing_;
};

class MediumWriterTest : public ::testing::Test {
 protected:
  // Parses `text` as the manifest "m.manifest" and writes its medium from
  // the staging tree into "out"; the refusal's text, or "" on success.
  std::string Write(const std::string& text, const MediumOptions& options = {},
                    CommandRunner* runner = nullptr) {
    try {
      std::istringstream in(text);
      const Manifest manifest = ParseManifest(in, "m.manifest");
      WriteMedium(manifest, "m.manifest", dir / "staging", dir / "out", options,
                  runner != nullptr ? *runner : posix);
    } catch (const AuthoringError& fault) {
      return fault.what();
    }
    return "";
  }

  ScratchDir dir;
  PosixCommandRunner posix;
};

TEST_F(MediumWriterTest, SampleManifestGivesTheSampleMedium) {
  std::ifstream in(std::string(SAMPLE_SOURCE_DIR) + "/sample.manifest");
  const Manifest manifest = ParseManifest(in, "sample.manifest");
  WriteMedium(manifest, "sample.manifest", std::string(SAMPLE_SOURCE_DIR) + "/staging",
              dir / "out", {}, posix);
  EXPECT_EQ(dir.Read("out/01.toc"), kSampleToc);
  EXPECT_EQ(Members(dir / "out/02.tar"), "tools/\ntools/edit\ntools/edit.hlp\ndoc/README\n");
  EXPECT_EQ(Members(dir / "out/03.tar"),
            "tools/view\ndata/maps.dat\ndata/maps.idx\ndata/coast.dat\ndoc/man/install.1\n");
  EXPECT_EQ(dir.List("out"), (std::vector<std::string>{"00.sum", "01.toc", "02.tar", "03.tar"}));
  struct stat info {};
  ASSERT_EQ(stat((dir / "out").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0755, 0755u) << "a medium is readable by everyone";
}

// Names reach tar literally: a leading '-', a backslash, a quote; a path
// named twice in one volume is archived once.
TEST_F(MediumWriterTest, ArchivesHoldExactlyTheNamedPathsLiterally) {
  dir.Write("staging/-rf", "x");
  dir.Write("staging/a\\b", "y");
  dir.Write("staging/it's", "z");
  dir.Write("staging/below/unnamed", "not on the medium");
  ASSERT_EQ(Write("title T\nmodule M [all]\n"
                  "optional \"A\" 02: -rf a\\b it's below\n"
                  "optional \"B\" 02: -rf\n"),
            "");
  EXPECT_EQ(Members(dir / "out/02.tar"), "-rf\na\\\\b\nit's\nbelow/\n");
  EXPECT_NE(dir.Read("out/01.toc").find("01 D * A    "), std::string::npos);
}

TEST_F(MediumWriterTest, CompressedArchivesTakeTheChosenEnding) {
  dir.Write("staging/a", "a");
  dir.Write("staging/b", "b");
  MediumOptions options;
  options.compressed_probe = 2;  // 02TAR.Z
  options.name_variant = 4;      // 01.TOC;1
  ASSERT_EQ(Write("title T\nmodule M [all]\noptional \"A\" 02: a\noptional \"B\" x1: b\n", options),
            "");
  EXPECT_EQ(dir.List("out"),
            (std::vector<std::string>{"00.SUM;1", "01.TOC;1", "02TAR.Z", "x1TAR.Z"}));
  EXPECT_EQ(Members(dir / "out/x1TAR.Z", true), "b\n");
}

// An existing output directory keeps its other files; the medium files of
// an earlier medium go, so a stale compressed archive cannot make the
// installer read the new medium as compressed.
TEST_F(MediumWriterTest, ReplacesAnEarlierMediumAndKeepsOtherFiles) {
  dir.Write("staging/a", "a");
  for (const char* name :
       {"01.TOC", "02tar.z", "05.TAR;1", "00.SUM-1", "02.tar", "install", "notes.txt"})
    dir.Write(std::string("out/") + name, "old");
  dir.MakeDir("out/sub.tar");
  ASSERT_EQ(Write("title T\nmodule M [all]\noptional \"A\" 02: a\n"), "");
  EXPECT_EQ(dir.List("out"), (std::vector<std::string>{"00.sum", "01.toc", "02.tar", "install",
                                                       "notes.txt", "sub.tar/"}));
  EXPECT_EQ(Members(dir / "out/02.tar"), "a\n");
}

TEST_F(MediumWriterTest, AddsFurtherFilesBesideTheTableOfContents) {
  dir.Write("staging/a", "a");
  dir.Write("de.nls", "translation");
  dir.Write("bad/02.tar", "not an archive");
  MediumOptions options;
  options.extra_files = {dir / "de.nls"};
  ASSERT_EQ(Write("title T\nmodule M [all]\noptional \"A\" 02: a\n", options), "");
  EXPECT_EQ(dir.Read("out/de.nls"), "translation");

  options.extra_files = {dir / "bad/02.tar"};
  EXPECT_EQ(Write("title T\nmodule M [all]\noptional \"A\" 02: a\n", options),
            "mkmedium: " + (dir / "bad/02.tar") +
                " would take the name of a table of contents, a checksum list or an archive");
}

// Every refusal leaves the output directory as it was and nothing beside
// it: faults of a manifest line, of the manifest, and of a program.
TEST_F(MediumWriterTest, RefusalLeavesTheOutputDirectoryAsItWas) {
  dir.Write("staging/a", "a");
  dir.MakeDir("staging/d");
  dir.Write("out/01.toc", "old");
  dir.Write("out/02.tar", "old");
  {
    // A size that the size field cannot hold, without writing the bytes.
    std::ofstream big(dir / "staging/big");
  }
  ASSERT_EQ(truncate((dir / "staging/big").c_str(), 100'000'000'000), 0);
  MediumOptions gzip;
  gzip.compressed_probe = 0;
  FailingRunner failing_gzip("/bin/gzip");
  const std::string head = "title T\nmodule M [all]\noptional \"A\" 02: a\n";  // lines 1-3
  const struct {
    std::string manifest;
    MediumOptions options;
    CommandRunner* runner;
    std::string refusal;
  } cases[] = {
      {head + "optional \"B\" 03: d/missing\n", {}, nullptr,
       "m.manifest:4: 'd/missing' is missing from the staging tree " + (dir / "staging")},
      {head + "optional \"B\" 03: a/under-a-file\n", {}, nullptr,
       "m.manifest:4: 'a/under-a-file' is missing from the staging tree " + (dir / "staging")},
      {head + "optional \"B\" 03: big\n", {}, nullptr,
       "m.manifest:4: 'big' has 100000000000 bytes; the size field holds at most 99999999999"},
      {"title T\nmodule M [all]\noptional \"A\" 03: a\n", gzip, nullptr,
       "m.manifest: a compressed medium needs archive volume 02: the installer looks for "
       "02tar.z, 02tar.Z or 02TAR.Z to tell that the archives are compressed"},
      {head, gzip, &failing_gzip, "mkmedium: /bin/gzip failed compressing " },
  };
  for (const auto& c : cases) {
    const std::string refusal = Write(c.manifest, c.options, c.runner);
    EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal) << c.manifest;
    EXPECT_EQ(dir.List("out"), (std::vector<std::string>{"01.toc", "02.tar"}));
    EXPECT_EQ(dir.Read("out/01.toc"), "old");
    for (const std::string& name : dir.List())
      EXPECT_EQ(name.find(".out.mkmedium"), std::string::npos) << name << " left behind";
  }
}

TEST_F(MediumWriterTest, RefusesAStagingTreeThatIsNoDirectory) {
  dir.Write("staging", "a file");
  EXPECT_EQ(Write("title T\n"), "mkmedium: " + (dir / "staging") + " is not a directory");
  EXPECT_FALSE(dir.Exists("out"));
}

}  // namespace
}  // namespace installer::authoring
