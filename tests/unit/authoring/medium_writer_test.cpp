#include "authoring/medium_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "authoring/authoring_error.h"
#include "authoring/program_search.h"
#include "support/scratch.h"

namespace installer::authoring {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;

// The table of contents of the sample medium, as the installer's
// transcripts know it: every line of a package after its first is written
// '*', as the selection marks it.
const char kSampleToc[] =
    "   Sample Software Distribution, Release 2\n"
    "01 * A Base tools\n"
    "01 D R Base tools directory                                      02 0           tools\n"
    "01 F O Text editor                                               02 51          tools/edit\n"
    "01 F * Text editor                                               02 45          "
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

// The member names of a tar archive, in order, as GNU tar lists them (with
// `list`, such as "tvf --numeric-owner", the long listing).
std::string Members(const std::string& archive, bool compressed = false,
                    const std::string& list = "tf") {
  const std::string command = (compressed ? "gzip -dc '" + archive + "' | /bin/tar " + list + " -"
                                          : "/bin/tar " + list + " '" + archive + "'") +
                              " 2>&1";
  std::string listing;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) listing += buffer;
    pclose(pipe);
  }
  return listing;
}

// Runs the real programs, but lets a test make one of them fail: the one
// whose file name is `failing` runs as /bin/false, which reads nothing and
// ends with status 1.
class FailingRunner : public PosixCommandRunner {
 public:
  explicit FailingRunner(std::string failing) : failing_(std::move(failing)) {}
  int StartProgram(const std::vector<std::string>& argv, int input, int output,
                   int error_output) override {
    if (std::filesystem::path(argv[0]).filename() == failing_)
      return PosixCommandRunner::StartProgram({"/bin/false"}, input, output, error_output);
    return PosixCommandRunner::StartProgram(argv, input, output, error_output);
  }

 private:
  std::string failing_;
};

// The compressor mkmedium runs here: pigz where PATH has it, else gzip.
std::string Compressor() {
  const char* path = std::getenv("PATH");
  const std::string pigz = FindProgram("pigz", path != nullptr ? path : "");
  return pigz.empty() ? "/bin/gzip" : pigz;
}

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
  WriteMedium(manifest, "sample.manifest", std::string(SAMPLE_SOURCE_DIR) + "/staging", dir / "out",
              {}, posix);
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
  FailingRunner failing_tar("tar");
  FailingRunner failing_compressor(std::filesystem::path(Compressor()).filename());
  const std::string head = "title T\nmodule M [all]\noptional \"A\" 02: a\n";  // lines 1-3
  const struct {
    std::string manifest;
    MediumOptions options;
    CommandRunner* runner;
    std::string refusal;
  } cases[] = {
      {head + "optional \"B\" 03: d/missing\n",
       {},
       nullptr,
       "m.manifest:4: 'd/missing' is missing from the staging tree " + (dir / "staging")},
      {head + "optional \"B\" 03: a/under-a-file\n",
       {},
       nullptr,
       "m.manifest:4: 'a/under-a-file' is missing from the staging tree " + (dir / "staging")},
      {head + "optional \"B\" 03: big\n",
       {},
       nullptr,
       "m.manifest:4: 'big' has 100000000000 bytes; the size field holds at most 99999999999"},
      {"title T\nmodule M [all]\noptional \"A\" 03: a\n", gzip, nullptr,
       "m.manifest: a compressed medium needs archive volume 02: the installer looks for "
       "02tar.z, 02tar.Z or 02TAR.Z to tell that the archives are compressed"},
      {head, gzip, &failing_compressor, "mkmedium: " + Compressor() + " failed compressing "},
      {head, gzip, &failing_tar, "mkmedium: /bin/tar failed writing "},
      {head, {}, &failing_tar, "mkmedium: /bin/tar failed writing "},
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

namespace installer::authoring {
namespace {

// A line "DIR/..." takes everything below DIR, whatever a vendor stages:
// a few hundred files over nested directories, in one stable order, each a
// continuation line of the package; the rest of the tree is reported.
TEST_F(MediumWriterTest, DirectoryLinesTakeEverythingBelowInSortedOrder) {
  std::vector<std::string> expected;
  for (int d = 0; d < 4; ++d) {
    for (int f = 0; f < 80; ++f) {
      const std::string path = "product/lib" + std::to_string(d) + "/f" + std::to_string(f);
      dir.Write("staging/" + path, path);
      expected.push_back(path);
    }
  }
  dir.Write("staging/product/README", "r");
  dir.Write("staging/other/left-out", "x");
  dir.MakeDir("staging/other/empty");
  ASSERT_EQ(Write("title T\nmodule M [all]\n"
                  "optional \"Product\" 02: product/...\n"),
            "");
  std::sort(expected.begin(), expected.end());
  std::string members = "product/README\n";  // 'R' sorts before 'l'
  for (int d = 0; d < 4; ++d) {
    const std::string lib = "product/lib" + std::to_string(d);
    for (const std::string& path : expected)
      if (path.starts_with(lib + "/")) members += path + "\n";
    members += lib + "/\n";
  }
  EXPECT_EQ(Members(dir / "out/02.tar"), members);
  const std::string toc = dir.Read("out/01.toc");
  EXPECT_NE(toc.find("01 F O Product"), std::string::npos);
  EXPECT_EQ(std::count(toc.begin(), toc.end(), '\n'), 2 + 4 * 80 + 4 + 1);
  EXPECT_NE(toc.find("01 D * Product                                                   02 0"
                     "           product/lib3\n"),
            std::string::npos);

  // The same manifest twice gives the same bytes.
  const std::string first = dir.Read("out/02.tar");
  ASSERT_EQ(Write("title T\nmodule M [all]\noptional \"Product\" 02: product/...\n"), "");
  EXPECT_EQ(dir.Read("out/02.tar"), first);

  std::istringstream in("title T\nmodule M [all]\noptional \"Product\" 02: product/...\n");
  const Manifest manifest = ParseManifest(in, "m.manifest");
  EXPECT_EQ(WriteMedium(manifest, "m.manifest", dir / "staging", dir / "out", {}, posix),
            (std::vector<std::string>{"other/empty", "other/left-out"}));
}

TEST_F(MediumWriterTest, DirectoryLinesThatCannotBeExpandedAreRefused) {
  dir.Write("staging/file", "x");
  dir.Write("staging/dir/my file", "x");
  dir.MakeDir("staging/empty");
  const std::string head = "title T\nmodule M [all]\n";  // lines 1 and 2
  const struct {
    std::string line;
    std::string refusal;
  } cases[] = {
      {"optional \"A\" 02: missing/...",
       "m.manifest:3: 'missing' is missing from the staging tree " + (dir / "staging")},
      {"optional \"A\" 02: file/...",
       "m.manifest:3: 'file/...': 'file' is not a directory of the staging tree"},
      {"optional \"A\" 02: empty/...",
       "m.manifest:3: 'empty/...': nothing lies below it in the staging tree"},
      {"optional \"A\" 02: dir/...",
       "m.manifest:3: in 'dir/...': the path 'dir/my file' holds a blank or tab, which ends a "
       "path in the table of contents; an exclude line can leave it out"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Write(head + c.line + "\n"), c.refusal);
    EXPECT_FALSE(dir.Exists("out"));
  }
}

// Exclude lines leave paths out of DIR/... lines: the medium carries the
// rest, mkmedium names the topmost path each pattern left out and warns of a
// pattern that left nothing out; nothing left out is called unnamed. A name
// the table of contents cannot carry, or a FIFO, is refused unless left out,
// each one named.
TEST_F(MediumWriterTest, ExcludeLinesLeavePathsOut) {
  dir.Write("staging/doc/a.txt", "a");
  dir.Write("staging/doc/a.txt~", "backup");
  dir.Write("staging/doc/python 2 sunset.rst", "blank");
  dir.Write("staging/doc/build/x.o", "o");
  dir.Write("staging/doc/build/my notes", "blank below a directory left out");
  dir.Write("staging/doc/sub/b.txt", "b");
  dir.Write("staging/doc/sub/b.txt~", "backup");
  dir.Write("staging/man/m.1~", "backup");
  dir.Write("staging/man/m.1", "m");
  ASSERT_EQ(mkfifo((dir / "staging/doc/sub/fifo").c_str(), 0644), 0);
  const std::string head =
      "title T\nexclude *~ \"*.swp\"\nmodule Everything [all]\n";  // lines 1 to 3
  const std::string docs = "optional \"Docs\" 02: doc/...\n";      // line 4
  const std::string man = "optional \"Manual\" 02: man/...\n";

  std::ostringstream report;
  MediumOptions options;
  options.warnings = &report;
  std::istringstream in(head + docs + "exclude \"python 2 sunset.rst\" build doc/sub/fifo\n" + man);
  const Manifest manifest = ParseManifest(in, "m.manifest");
  EXPECT_EQ(WriteMedium(manifest, "m.manifest", dir / "staging", dir / "out", options, posix),
            std::vector<std::string>{});
  EXPECT_EQ(Members(dir / "out/02.tar"), "doc/a.txt\ndoc/sub/b.txt\ndoc/sub/\nman/m.1\n");
  EXPECT_EQ(report.str(),
            "mkmedium: m.manifest:2: '*~' leaves out 'doc/a.txt~'\n"
            "mkmedium: m.manifest:5: 'build' leaves out 'doc/build'\n"
            "mkmedium: m.manifest:5: 'python 2 sunset.rst' leaves out 'doc/python 2 sunset.rst'\n"
            "mkmedium: m.manifest:2: '*~' leaves out 'doc/sub/b.txt~'\n"
            "mkmedium: m.manifest:5: 'doc/sub/fifo' leaves out 'doc/sub/fifo'\n"
            "mkmedium: m.manifest:2: '*~' leaves out 'man/m.1~'\n"
            "mkmedium: warning: m.manifest:2: the exclude pattern '*.swp' leaves nothing out\n");

  // Without the line's own exclude line, each name it left out is refused.
  EXPECT_EQ(Write(head + docs + man),
            "m.manifest:4: in 'doc/...': the path 'doc/build/my notes' holds a blank or tab, which "
            "ends a path in the table of contents; an exclude line can leave it out\n"
            "m.manifest:4: in 'doc/...': the path 'doc/python 2 sunset.rst' holds a blank or tab, "
            "which ends a path in the table of contents; an exclude line can leave it out\n"
            "m.manifest:4: in 'doc/...': 'doc/sub/fifo' in the staging tree " +
                (dir / "staging") +
                " is a FIFO; a medium carries files, directories and links only; an exclude line "
                "can leave it out");
  // A FIFO outside every DIR/... line is refused as before.
  EXPECT_EQ(Write(head + "optional \"Docs\" 02: doc/a.txt\n"),
            "mkmedium: 'doc/sub/fifo' in the staging tree " + (dir / "staging") +
                " is a FIFO; a medium carries files, directories and links only");
  // A line whose every path is left out takes nothing.
  EXPECT_EQ(Write(head + man + "exclude m.1\n"),
            "m.manifest:4: 'man/...': nothing lies below it in the staging tree but what exclude "
            "lines leave out");
}

// Extraction as root gives root the installed files, whoever owned them
// in the staging tree.
TEST_F(MediumWriterTest, EveryMemberIsOwnedByRoot) {
  dir.Write("staging/d/f", "x");
  ASSERT_EQ(chown((dir / "staging/d").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown((dir / "staging/d/f").c_str(), 65534, 65534), 0);
  ASSERT_EQ(Write("title T\nmodule M [all]\noptional \"A\" 02: d d/f\n"), "");
  const std::string listing = Members(dir / "out/02.tar", false, "--numeric-owner -tvf");
  EXPECT_NE(listing.find(" 0/0 "), std::string::npos) << listing;
  EXPECT_EQ(listing.find("65534"), std::string::npos) << listing;
}

TEST_F(MediumWriterTest, TheInstallerGoesOnTheMediumAsExecutableInstall) {
  dir.Write("staging/a", "a");
  dir.Write("build/my-installer", "#!/bin/sh\n");
  ASSERT_EQ(chmod((dir / "build/my-installer").c_str(), 0600), 0);
  MediumOptions options;
  options.installer = dir / "build/my-installer";
  options.extra_files = {dir / "build/my-installer"};
  ASSERT_EQ(Write("title T\nmodule M [all]\noptional \"A\" 02: a\n", options), "");
  EXPECT_EQ(dir.List("out"),
            (std::vector<std::string>{"00.sum", "01.toc", "02.tar", "install", "my-installer"}));
  EXPECT_EQ(dir.Read("out/install"), "#!/bin/sh\n");
  struct stat info {};
  ASSERT_EQ(stat((dir / "out/install").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);

  options.extra_files = {dir / "staging/a", dir / "build/install"};
  dir.Write("build/install", "another");
  EXPECT_EQ(Write("title T\nmodule M [all]\noptional \"A\" 02: a\n", options),
            "mkmedium: two files to add are named install");
  options.installer = dir / "build/missing";
  EXPECT_EQ(Write("title T\nmodule M [all]\noptional \"A\" 02: a\n", options),
            "mkmedium: " + (dir / "build/missing") + ": No such file or directory");
  EXPECT_EQ(dir.Read("out/install"), "#!/bin/sh\n");
}

// Refusals found only while writing, or in the staging tree, leave the
// output directory exactly as it was: the names, and every byte.
TEST_F(MediumWriterTest, RefusalsFoundWhileWritingChangeNothing) {
  dir.Write("staging/a", "a");
  dir.Write("out/01.toc", "old toc");
  dir.Write("out/03.tar", "old archive");
  dir.Write("out/notes", "notes");
  dir.MakeDir("out/02.tar");
  EXPECT_EQ(Write("title T\nmodule M [all]\noptional \"A\" 02: a\n"),
            "mkmedium: " + (dir / "out/02.tar") +
                " is a directory; the medium needs that name for a file");
  ASSERT_EQ(rmdir((dir / "out/02.tar").c_str()), 0);

  ASSERT_EQ(mkfifo((dir / "staging/pipe").c_str(), 0644), 0);
  EXPECT_EQ(Write("title T\nmodule M [all]\noptional \"A\" 02: a\n"),
            "mkmedium: 'pipe' in the staging tree " + (dir / "staging") +
                " is a FIFO; a medium carries files, directories and links only");
  EXPECT_EQ(dir.List("out"), (std::vector<std::string>{"01.toc", "03.tar", "notes"}));
  EXPECT_EQ(dir.Read("out/01.toc") + dir.Read("out/03.tar") + dir.Read("out/notes"),
            "old tocold archivenotes");
  for (const std::string& name : dir.List())
    EXPECT_EQ(name.find(".out.mkmedium"), std::string::npos) << name << " left behind";
}

}  // namespace
}  // namespace installer::authoring
