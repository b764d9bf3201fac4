#include "operations/loading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "checksums/sha256.h"
#include "doubles/test_console.h"
#include "medium/medium_names.h"
#include "support/scratch.h"
#include "support/tar_builder.h"
#include "support/toc_builder.h"
#include "system/shell_quote.h"
#include "unit/operations/operations_fixture.h"

namespace installer {
namespace {

using operations_test::ExitStatusOf;
using operations_test::InDirectory;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::TarBuilder;
using testing_support::TarHeader;
using testing_support::TestConsole;
using testing_support::TocEntry;
using testing_support::WriteFile;

const std::string kFinished = "\n\nFinished loading package(s)\n";
const std::string kFailed =
    "\n\nAn error has occured during loading.\n"
    "Remove the packages(s) from disk, fix any\n"
    "reported errors, and re-run the install procedure.\n";

// A selection file line of archive volume `volume` with member text `path`.
std::string Entry(const std::string& volume, const std::string& path, char kind = 'F') {
  return TocEntry(1, kind, 'O', "Tools", volume, 10, path);
}

// The real runner, with a step of the test's own just before each program
// starts (argv[0] tells which): a second user acting between the read of an
// archive and its extraction.
class InterferingRunner : public PosixCommandRunner {
 public:
  // Archives are read on a second thread too.
  int StartProgram(const std::vector<std::string>& argv, int input, int output,
                   int error_output) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      started.push_back(argv);
    }
    if (before) before(argv);
    return PosixCommandRunner::StartProgram(instead ? instead(argv, input) : argv, input, output,
                                            error_output);
  }
  int StartProgramIn(int directory, bool c_locale, const std::vector<std::string>& argv, int input,
                     int output, int error_output) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      started.push_back(argv);
    }
    if (before) before(argv);
    return PosixCommandRunner::StartProgramIn(
        directory, c_locale, instead ? instead(argv, input) : argv, input, output, error_output);
  }
  std::function<void(const std::vector<std::string>&)> before;
  // The program started in place of argv (reading `input`), if set.
  std::function<std::vector<std::string>(const std::vector<std::string>&, int input)> instead;
  std::vector<std::vector<std::string>> started;

 private:
  std::mutex mutex_;
};

// A staging tree to build archives from, a medium, an install directory.
struct Scene {
  // Puts each file into the staging tree (its content is its own name).
  void Stage(const std::vector<std::string>& files) const {
    for (const std::string& file : files) staging.Write(file, file);
  }
  // Archives `members` of the staging tree as `name` in the distribution
  // directory, gzip-compressed when `compressed`.
  void MakeArchive(const std::string& name, const std::vector<std::string>& members,
                   bool compressed = false) {
    std::string command = "cd " + ShellQuote(staging.path()) + " && /bin/tar cf - --no-unquote --";
    for (const std::string& member : members) command += " " + ShellQuote(member);
    if (compressed) command += " | gzip -c";
    command += " > " + ShellQuote(distribution + "/" + name);
    ASSERT_EQ(runner.RunShell(command), 0) << command;
  }
  // The selection, and the table of contents (the selection's own lines
  // when none is given).
  void WriteSelection(const std::string& content, const std::string& toc_lines = "") const {
    WriteFile(selection, content);
    WriteFile(toc, "   Title\n" + (toc_lines.empty() ? content : toc_lines));
  }
  // A checksum list naming `name` with the checksum of the archive `file`.
  void WriteChecksumList(const std::string& lines) const { medium.Write("00.sum", lines); }
  std::string ChecksumOf(const std::string& file) const {
    return checking::FileChecksum(distribution + "/" + file);
  }

  // Runs RunTAR in the install directory; the exit status, or -1 when it
  // returned.
  int Load(int name_variant_index = 0, bool list = false) {
    InDirectory in(install.path());
    return ExitStatusOf(
        [&] { RunTAR(t.console, runner, distribution, toc, selection, name_variant_index, list); });
  }

  ScratchDir staging, medium, install, work;
  std::string distribution = medium.path();
  std::string selection = work / "pak";
  std::string toc = work / "01.toc";
  InterferingRunner runner;
  TestConsole t;
};

// What a load that lists the names it extracts prints.
std::string Listed(const std::string& names) {
  return "\n" + names + "\nFinished loading package(s)\n";
}

int TarRuns(const InterferingRunner& runner) {
  int runs = 0;
  for (const auto& argv : runner.started) runs += argv.at(0) == "/bin/tar";
  return runs;
}

TEST(LoadingTest, PlainArchiveUnderEveryNameVariant) {
  for (int index = 0; index < 6; ++index) {
    Scene s;
    s.Stage({"tools/edit", "tools/view", "tools/more"});
    s.MakeArchive("02" + std::string(kArchiveFileSuffixes[index]), {"tools"});
    s.WriteSelection(Entry("02", "tools/edit") + Entry("02", "tools/view"));
    EXPECT_EQ(s.Load(index), -1) << index;
    EXPECT_EQ(s.t.out.str(), kFinished) << index;
    EXPECT_EQ(s.install.List(), (std::vector<std::string>{"tools/", "tools/edit", "tools/view"}))
        << index;
  }
}

TEST(LoadingTest, CompressedArchiveUnderEveryProbeName) {
  for (const std::string_view probe : kCompressedProbes) {
    const std::string ending(probe.substr(2));
    Scene s;
    s.Stage({"tools/edit", "data/maps"});
    s.MakeArchive("02" + ending, {"tools"}, true);
    s.MakeArchive("03" + ending, {"data"}, true);
    s.WriteSelection(Entry("02", "tools/edit") + Entry("03", "data/maps"));
    EXPECT_EQ(s.Load(4), -1) << probe;
    EXPECT_EQ(s.t.out.str(), kFinished) << probe;
    EXPECT_EQ(s.install.Read("data/maps"), "data/maps") << probe;
    EXPECT_EQ(s.install.Read("tools/edit"), "tools/edit") << probe;
  }
}

TEST(LoadingTest, FirstProbeNameThatOpensNamesEveryArchive) {
  Scene s;
  s.Stage({"tools/edit"});
  s.MakeArchive("02tar.Z", {"tools"}, true);
  s.medium.Write("02TAR.Z", "not an archive");
  s.WriteSelection(Entry("02", "tools/edit"));
  EXPECT_EQ(s.Load(), -1);
  EXPECT_EQ(s.install.Read("tools/edit"), "tools/edit");
}

TEST(LoadingTest, CompressedArchivesWithoutVolume02AreNotDetected) {
  Scene s;
  s.Stage({"data/maps"});
  s.medium.Write("03tar.z", "not an archive");
  s.MakeArchive("03.tar", {"data"});
  s.WriteSelection(Entry("03", "data/maps"));
  EXPECT_EQ(s.Load(), -1);
  EXPECT_EQ(s.install.Read("data/maps"), "data/maps");
}

// Each member is extracted by the nearest entry that covers it: a
// directory entry brings what lies below it that no entry names, never
// what an entry the user did not choose names.
TEST(LoadingTest, MembersAreChosenByTheNearestEntryThatCoversThem) {
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    Scene s;
    s.Stage({"tools/edit", "tools/edit.hlp", "tools/view", "tools/lib/shared", "tools/lib/own",
             "data/maps"});
    s.MakeArchive(compressed ? "02tar.z" : "02.tar", {"tools", "data"}, compressed);
    const std::string toc = Entry("02", "tools", 'D') + Entry("02", "tools/edit") +
                            Entry("02", "tools/edit.hlp") + Entry("02", "tools/view") +
                            Entry("02", "tools/lib/own") + Entry("02", "data/maps");
    // "File viewer" alone: the editor's files stay on the medium, and so
    // does tools/lib/own, which its own (unchosen) entry covers.
    s.WriteSelection(Entry("02", "tools", 'D') + Entry("02", "tools/view"), toc);
    EXPECT_EQ(s.Load(0, true), -1);
    EXPECT_EQ(s.install.List(),
              (std::vector<std::string>{"tools/", "tools/lib/", "tools/lib/shared", "tools/view"}));
    EXPECT_EQ(s.t.out.str(), Listed("tools/\ntools/view\ntools/lib/\ntools/lib/shared\n"));
  }
}

// A directory entry followed by entries below it in the same volume.
TEST(LoadingTest, DirectoryAndThePathsBelowItInOneVolumeRun) {
  Scene s;
  s.Stage({"tools/edit", "tools/edit.hlp", "tools/view"});
  s.MakeArchive("02.tar", {"tools/edit", "tools/edit.hlp"});
  s.MakeArchive("03.tar", {"tools/view"});
  s.WriteSelection(Entry("02", "tools", 'D') + Entry("02", "tools/edit") +
                   Entry("02", "tools/edit.hlp") + Entry("03", "tools/view"));
  EXPECT_EQ(s.Load(), -1);
  EXPECT_EQ(s.t.out.str(), kFinished);
  EXPECT_EQ(s.install.List(),
            (std::vector<std::string>{"tools/", "tools/edit", "tools/edit.hlp", "tools/view"}));
}

// The listing shows each name as /bin/tar's verbose listing writes it.
TEST(LoadingTest, ListFlagListsTheNamesMovedIntoPlace) {
  for (const bool list : {false, true}) {
    Scene s;
    s.Stage({"tools/edit", "odd\\name\x01"});
    s.MakeArchive("02.tar", {"tools/edit", "odd\\name\x01"});
    s.WriteSelection(Entry("02", "tools/edit") + Entry("02", "odd\\name\x01"));
    EXPECT_EQ(s.Load(0, list), -1) << s.t.err.str();
    EXPECT_EQ(s.t.out.str(), list ? Listed("tools/edit\nodd\\\\name\\001\n") : kFinished);
    EXPECT_EQ(s.runner.started.back(),
              (std::vector<std::string>{"/bin/tar", "xf", "-", "--delay-directory-restore",
                                        "--warning=no-unknown-keyword", "--warning=no-timestamp"}));
  }
}

// Volumes 01, 01, 02, 01: one extraction for each archive, which is read
// once; lines that end before column 80 name no member, and a run without
// any reads nothing. The listing follows the runs.
TEST(LoadingTest, OneExtractionPerRunOfConsecutiveEntriesOfOneVolume) {
  Scene s;
  s.Stage({"a", "b", "c", "d", "e"});
  s.MakeArchive("01.tar", {"a", "b", "c", "e"});
  s.MakeArchive("02.tar", {"d"});
  const std::string short_line = Entry("02", "").substr(0, 75) + "\n";
  s.WriteSelection(Entry("01", "a") + Entry("01", "b c") + short_line + Entry("02", "d") +
                   Entry("01", "e") + Entry("04", "").substr(0, 70) + "\n" + "01 F O x\n");
  EXPECT_EQ(s.Load(0, true), -1);
  EXPECT_EQ(s.t.out.str(), Listed("a\nb\nc\nd\ne\n"));
  EXPECT_EQ(TarRuns(s.runner), 2);
}

// A load that fails leaves the install directory as it was: nothing of the
// runs before the failing one, no staging directory.
TEST(LoadingTest, FailedLoadLeavesNothing) {
  Scene s;
  s.Stage({"one/a", "two/b", "three/c"});
  s.MakeArchive("01.tar", {"one"});
  s.MakeArchive("03.tar", {"three"});  // 02.tar is missing
  s.WriteSelection(Entry("01", "one/a") + Entry("02", "two/b") + Entry("03", "three/c"));
  EXPECT_EQ(s.Load(), 1);
  EXPECT_EQ(s.t.out.str(), kFailed);
  EXPECT_EQ(s.t.err.str(), s.distribution + "/02.tar: No such file or directory\n");
  EXPECT_EQ(s.install.List(), std::vector<std::string>{});
}

// A name the archive lacks fails the load before anything is moved into
// place.
TEST(LoadingTest, MemberMissingFromTheArchiveFailsTheRunBeforeItExtracts) {
  Scene s;
  s.Stage({"one/a"});
  s.MakeArchive("01.tar", {"one"});
  s.WriteSelection(Entry("01", "one/a") + Entry("01", "one/nothing"));
  EXPECT_EQ(s.Load(), 1);
  EXPECT_EQ(s.t.out.str(), kFailed);
  EXPECT_EQ(s.t.err.str(), "one/nothing: not found in archive " + s.distribution +
                               "/01.tar; the table of contents names it: add it to the archive, "
                               "or take it out of the table of contents\n");
  EXPECT_EQ(s.install.List(), std::vector<std::string>{});
}

// The extractor may take all it was asked for from a damaged stream; the
// decompressor's complaint must still fail the run. A damaged plain
// archive is refused when it is read.
TEST(LoadingTest, CorruptOrTruncatedArchiveFailsTheRun) {
  const struct {
    std::string name;
    bool compressed;
    std::function<std::string(std::string)> damage;
  } cases[] = {
      {"gzip checksum", true,
       [](std::string gz) {
         gz[gz.size() - 6] ^= 0x55;
         return gz;
       }},
      {"gzip truncated", true, [](std::string gz) { return gz.substr(0, gz.size() * 3 / 4); }},
      {"not gzip", true, [](std::string) { return std::string("plain text, not gzip"); }},
      {"header checksum", false,
       [](std::string tar) {
         return tar.replace(600, 1, "X");  // in the second header's name field
       }},
      {"truncated in a member", false, [](std::string tar) { return tar.substr(0, 700); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.Stage({"tools/edit"});
    std::string filler;
    for (int i = 0; i < 4000; ++i) filler += std::to_string(i * 7919 % 10007) + " ";
    s.staging.Write("zz/filler", filler);
    const std::string archive = c.compressed ? "02tar.z" : "02.tar";
    s.MakeArchive(archive, {"tools", "zz"}, c.compressed);
    s.medium.Write(archive, c.damage(s.medium.Read(archive)));
    s.WriteSelection(Entry("02", "tools/edit"));
    EXPECT_EQ(s.Load(), 1);
    EXPECT_EQ(s.t.out.str(), kFailed);
    EXPECT_NE(s.t.err.str(), "");
  }
}

// Member names are matched as they are: no wildcard, no option, no escape.
TEST(LoadingTest, NamesWithSpecialCharactersAreTakenAsThemselves) {
  const std::vector<std::string> names{"semi;colon", "quo'te", "dol$lar",     "star*",      "-x",
                                       "--",         "-C",     "back\\slash", "tab\\tname", "a\"b",
                                       "tick`id`",   "amp&",   "$(false)",    "new\nline"};
  for (const bool compressed : {false, true}) {
    Scene s;
    s.distribution = s.medium / "my medium; it's";
    s.medium.MakeDir("my medium; it's");
    std::vector<std::string> staged = names;
    staged.push_back("starbox");  // '*' is no wildcard
    staged.push_back("decoy");    // '-x' is no option
    s.Stage(staged);
    s.MakeArchive(compressed ? "02tar.z" : "02.tar;1", staged, compressed);
    std::string selection;
    // A newline cannot stand in a line of the selection: that name is
    // brought by no entry, and stays out.
    for (const std::string& name : names)
      if (name.find('\n') == std::string::npos) selection += Entry("02", name);
    s.WriteSelection(selection);
    EXPECT_EQ(s.Load(1), -1) << compressed;
    EXPECT_EQ(s.t.out.str(), kFinished);
    for (const std::string& name : names)
      if (name.find('\n') == std::string::npos) {
        EXPECT_EQ(s.install.Read(name), name) << name;
      }
    EXPECT_FALSE(s.install.Exists("starbox"));
    EXPECT_FALSE(s.install.Exists("decoy"));
    EXPECT_FALSE(s.install.Exists("new\nline"));
  }
}

// Thousands of names in one run: one extraction, every name once.
TEST(LoadingTest, LongVolumeRunIsExtractedByOneExtraction) {
  for (const bool compressed : {false, true}) {
    Scene s;
    std::vector<std::string> files;
    std::string selection;
    for (int i = 0; i < 3000; ++i) {
      char name[96];
      std::snprintf(name, sizeof name, "pkg/%04d-a-rather-long-file-name.dat", i);
      files.push_back(name);
      if (i % 2 == 0) selection += Entry("02", name);
    }
    s.Stage(files);
    s.MakeArchive(compressed ? "02tar.z" : "02.tar", {"pkg"}, compressed);
    s.WriteSelection(selection);
    EXPECT_EQ(s.Load(), -1) << compressed;
    EXPECT_EQ(s.t.out.str(), kFinished);
    EXPECT_EQ(s.install.List("pkg").size(), 1500u);
    EXPECT_EQ(TarRuns(s.runner), 1);
  }
}

// A link in the install directory, made by an earlier volume run, by an
// earlier member of the same run, or there before, is never written
// through: the load fails before the extraction that would, naming the
// member and the link; members that no entry names included.
TEST(LoadingTest, NeverWritesThroughALinkInTheInstallDirectory) {
  struct Case {
    std::string what;
    std::string selection;  // volume 01 brings "link", 02 the rest
    bool links_there_before;
    std::string reported;
  };
  const Case cases[] = {
      {"link from an earlier run", Entry("01", "link") + Entry("02", "link/evil.txt"), false,
       "link/evil.txt: not extracted: link is a symbolic link\n"},
      {"link there before", Entry("02", "ok") + Entry("02", "link/evil.txt"), true,
       "link/evil.txt: not extracted: link is a symbolic link\n"},
      {"a directory member where a link stands", Entry("02", "dir", 'D'), true,
       "dir/deep/link: not extracted: dir/deep/link is a symbolic link\n"},
      {"a directory entry that is a link, its member below it", Entry("02", "d", 'D'), true,
       "d/target: not extracted: d is a symbolic link\n"},
      {"a link below a directory entry", Entry("02", "e", 'D'), true,
       "e/sub/target: not extracted: e/sub is a symbolic link\n"},
      {"a link made by the same run", Entry("03", "m", 'D'), false,
       "@MEDIUM@/03.tar: member 'm/l/target': not extracted: m/l is a symbolic link in the "
       "archive; archive the member under the link's target, or without the link\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.staging.Write("ok", "ok");
    s.staging.Write("link/evil.txt", "evil");
    s.staging.Write("dir/deep/link/x", "evil");
    s.staging.Write("d/target", "evil");
    s.staging.Write("e/sub/target", "evil");
    // No member for "d" or "e/sub" themselves.
    s.MakeArchive("02.tar", {"ok", "link/evil.txt", "dir", "d/target", "e/sub/target"});
    // The archive of volume 01 holds "link" as a symbolic link; that of 03
    // "m/l", a link, then "m/l/target".
    ScratchDir outside, link_staging;
    ASSERT_EQ(symlink(outside.path().c_str(), (link_staging / "link").c_str()), 0);
    ASSERT_EQ(s.runner.RunShell("cd " + ShellQuote(link_staging.path()) + " && /bin/tar cf " +
                                ShellQuote(s.medium / "01.tar") + " link"),
              0);
    link_staging.MakeDir("m");
    ASSERT_EQ(symlink("inside", (link_staging / "m/l").c_str()), 0);
    link_staging.Write("n/l/target", "evil");
    ASSERT_EQ(s.runner.RunShell("cd " + ShellQuote(link_staging.path()) + " && /bin/tar cf " +
                                ShellQuote(s.medium / "03.tar") +
                                " m/l --transform='s,^n,m,' n/l/target"),
              0);
    if (c.links_there_before) {
      s.install.MakeDir("dir/deep");
      s.install.MakeDir("e");
      for (const char* link : {"link", "dir/deep/link", "d", "e/sub"})
        ASSERT_EQ(symlink(outside.path().c_str(), (s.install / link).c_str()), 0);
    }
    s.WriteSelection(c.selection);
    EXPECT_EQ(s.Load(), 1);
    EXPECT_EQ(s.t.out.str(), kFailed);
    std::string reported = c.reported;
    if (reported.starts_with("@MEDIUM@")) reported.replace(0, 8, s.distribution);
    EXPECT_EQ(s.t.err.str(), reported);
    EXPECT_EQ(outside.List(), std::vector<std::string>{});
  }
}

// An archive is read only from a regular file: a device, a FIFO or a
// directory under its name fails the load at once, without blocking.
TEST(LoadingTest, ArchiveThatIsNoRegularFileIsNeverRead) {
  const struct {
    std::string what;
    std::function<void(const std::string&)> make;
    std::string reported;
  } cases[] = {
      {"a link to a device",
       [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
       "not a regular file: an archive is never read from it"},
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "not a regular file: an archive is never read from it"},
      {"a directory", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
       "is a directory, not an archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    c.make(s.medium / "02.tar");
    s.WriteSelection(Entry("02", "tools/edit"));
    EXPECT_EQ(s.Load(), 1);
    EXPECT_EQ(s.t.out.str(), kFailed);
    EXPECT_EQ(s.t.err.str(), s.distribution + "/02.tar: " + c.reported + "\n");
  }
}

// What is extracted is what was read and checked, in one read of each
// archive: an archive renamed over the one opened, once its extraction has
// started or between two runs of the same volume, is not what is extracted;
// one changed in place before it is read differs from the list and is not
// extracted at all.
TEST(LoadingTest, TheBytesExtractedAreTheBytesChecked) {
  enum class When { kFirstExtraction, kSecondExtraction, kInPlace };
  for (const When when : {When::kFirstExtraction, When::kSecondExtraction, When::kInPlace}) {
    for (const bool compressed : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(when)) + (compressed ? " compressed" : ""));
      Scene s;
      const std::string ending = compressed ? "tar.z" : ".tar";
      s.Stage({"a/one", "a/two", "b/three"});
      s.MakeArchive("02" + ending, {"a"}, compressed);
      s.MakeArchive("03" + ending, {"b"}, compressed);
      s.WriteChecksumList(s.ChecksumOf("02" + ending) + "  02" + ending + "\n" +
                          s.ChecksumOf("03" + ending) + "  03" + ending + "\n");
      // The forgery: the same names, other bytes.
      s.staging.Write("a/one", "forged");
      s.staging.Write("a/two", "forged");
      s.MakeArchive("forged", {"a"}, compressed);
      const std::string forged = s.medium / "forged";
      const std::string archive = s.medium / ("02" + ending);
      int tar_starts = 0;
      s.runner.before = [&](const std::vector<std::string>& argv) {
        if (argv[0] != "/bin/tar") return;
        ++tar_starts;
        if ((when == When::kFirstExtraction && tar_starts == 1) ||
            (when == When::kSecondExtraction && tar_starts == 2)) {
          ASSERT_EQ(rename(forged.c_str(), archive.c_str()), 0);
        }
        if (when == When::kInPlace && tar_starts == 1) {
          const std::string replaced = ReadFile(forged);
          const int fd = open(archive.c_str(), O_WRONLY);
          ASSERT_GE(fd, 0);
          ASSERT_EQ(pwrite(fd, replaced.data(), replaced.size(), 0),
                    static_cast<ssize_t>(replaced.size()));
          close(fd);
        }
      };
      s.WriteSelection(Entry("02", "a/one") + Entry("03", "b/three") + Entry("02", "a/two"));
      const int status = s.Load();
      EXPECT_EQ(TarRuns(s.runner), when == When::kInPlace ? 1 : 2);
      if (when == When::kInPlace) {
        EXPECT_EQ(status, 1);
        EXPECT_NE(s.t.err.str().find(archive + ": checksum does not match"), std::string::npos)
            << s.t.err.str();
        EXPECT_EQ(s.install.List(), std::vector<std::string>{});
        continue;
      }
      EXPECT_EQ(status, -1) << s.t.err.str();
      EXPECT_EQ(s.install.Read("a/one"), "a/one");
      EXPECT_EQ(s.install.Read("a/two"), "a/two");
      EXPECT_EQ(s.install.Read("b/three"), "b/three");
    }
  }
}

// A failed extraction ends the load before the next archive is read.
TEST(LoadingTest, AFailedExtractionEndsTheLoadBeforeTheNextArchive) {
  Scene s;
  s.Stage({"a/one", "b/two"});
  s.MakeArchive("02tar.z", {"a"}, true);
  s.MakeArchive("03tar.z", {"b"}, true);
  s.WriteSelection(Entry("02", "a/one") + Entry("03", "b/two"));
  s.runner.instead = [&](const std::vector<std::string>& argv, int) {
    if (argv[0] == "/bin/tar") return std::vector<std::string>{"/bin/false"};
    return argv;
  };
  EXPECT_EQ(s.Load(), 1);
  EXPECT_EQ(s.t.out.str(), kFailed);
  EXPECT_EQ(TarRuns(s.runner), 1);
  EXPECT_EQ(s.install.List(), std::vector<std::string>{});
}

// Hostile archives, each read one way by the installer and another by
// /bin/tar, or made to write through a link: volume 02 brings a link "lnk"
// to a directory outside, volume 03 a member that some reader takes as
// "lnk/evil". Every one is refused or harmless: nothing is written
// outside, and nothing at all is installed.
TEST(LoadingTest, HostileArchivesWriteNothing) {
  const std::string evil = "evil";
  const std::string data_block = TarBuilder().File("lnk/evil", evil).Bytes().substr(0, 1024);
  struct Case {
    std::string what;
    std::string archive;                // volume 03
    std::vector<std::string> selected;  // of volume 03
  };
  const auto sized = [](const std::string& name, const std::string& size) {
    TarHeader header = testing_support::Header(name, '0');
    header.size = size;
    return header;
  };
  const auto sized_link = [](const std::string& name, const std::string& size) {
    TarHeader header = testing_support::Header(name, '2', "target");
    header.size = size;
    return header;
  };
  const auto sized_hard_link = [](const std::string& name, const std::string& size) {
    TarHeader header = testing_support::Header(name, '1', "target");
    header.size = size;
    return header;
  };
  const std::vector<Case> cases = {
      {"a pax record with two blanks after its length",
       TarBuilder().Pax("18  path=lnk/evil\n").File("decoy", evil).Bytes(),
       {"decoy"}},
      {"the same in a global header",
       TarBuilder().Pax("18  path=lnk/evil\n", 'g').File("decoy", evil).Bytes(),
       {"decoy"}},
      {"two extended headers in a row",
       TarBuilder()
           .Pax(TarBuilder::Record("path", "decoy"))
           .Pax(TarBuilder::Record("path", "lnk/evil"))
           .File("x", evil)
           .Bytes(),
       {"decoy"}},
      {"GNU.sparse.name beside path",
       TarBuilder()
           .Pax(TarBuilder::Record("path", "decoy") +
                TarBuilder::Record("GNU.sparse.name", "lnk/evil"))
           .File("x", evil)
           .Bytes(),
       {"decoy"}},
      {"a size field that starts with a NUL",
       TarBuilder().Add(sized("decoy", std::string(1, '\0') + "0000002000"), data_block).Bytes(),
       {"decoy"}},
      {"a sparse member with ustar magic",
       TarBuilder().Add(testing_support::Header("lnk/evil", 'S'), evil).Bytes(),
       {"lnk/evil"}},
      {"a hard link to the link of an earlier volume, a member below it",
       TarBuilder().Hardlink("h", "lnk").File("h/evil", evil).Bytes(),
       {"h", "h/evil"}},
      {"a link to outside, then a member below it",
       TarBuilder().Symlink("l2", "@OUTSIDE@").File("l2/evil", evil).Bytes(),
       {"l2", "l2/evil"}},
      {"a link inside, then a member below it",
       TarBuilder().Directory("sub/").Symlink("l3", "sub").File("l3/evil", evil).Bytes(),
       {"sub", "l3", "l3/evil"}},
      {"a character device",
       TarBuilder().Add(testing_support::Header("tty", '3')).Bytes(),
       {"tty"}},
      {"a member named by its directory",
       TarBuilder().File("lnk/evil", evil).Bytes(),
       {"lnk/evil"}},
      // Other readers take the link's "data" for the next header: a file
      // they would extract that the installer never read.
      {"a symbolic link that claims data, hiding a member in it",
       TarBuilder().Add(sized_link("decoy", "00000002000"), data_block).Bytes(),
       {"decoy"}},
      {"a hard link that claims data, hiding a member in it",
       TarBuilder()
           .File("target", evil)
           .Add(sized_hard_link("decoy", "00000002000"), data_block)
           .Bytes(),
       {"target", "decoy"}},
      {"a member in the installer's own directory",
       TarBuilder().File(".plx-installer/journal", evil).Bytes(), {".plx-installer/journal"}},
  };
  for (const bool listed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + (listed ? ", with a checksum list" : ""));
      Scene s;
      ScratchDir outside, link_staging;
      ASSERT_EQ(symlink(outside.path().c_str(), (link_staging / "lnk").c_str()), 0);
      ASSERT_EQ(s.runner.RunShell("cd " + ShellQuote(link_staging.path()) + " && /bin/tar cf " +
                                  ShellQuote(s.medium / "02.tar") + " lnk"),
                0);
      std::string archive = c.archive;
      for (std::size_t at; (at = archive.find("@OUTSIDE@")) != std::string::npos;)
        archive = TarBuilder().Symlink("l2", outside.path()).File("l2/evil", evil).Bytes();
      s.medium.Write("03.tar", archive);
      if (listed)
        s.WriteChecksumList(s.ChecksumOf("02.tar") + "  02.tar\n" + s.ChecksumOf("03.tar") +
                            "  03.tar\n");
      std::string selection = Entry("02", "lnk");
      for (const std::string& name : c.selected) selection += Entry("03", name);
      s.WriteSelection(selection);
      EXPECT_EQ(s.Load(), 1) << s.t.err.str();
      EXPECT_EQ(s.t.out.str(), kFailed);
      EXPECT_NE(s.t.err.str(), "");
      EXPECT_EQ(outside.List(), std::vector<std::string>{});
      EXPECT_EQ(s.install.List(), std::vector<std::string>{});
    }
  }
}

// What a tree holds, to the byte: each path's kind, mode, times, content
// or link target.
std::vector<std::string> Snapshot(const ScratchDir& dir) {
  std::vector<std::string> lines;
  for (const std::string& path : dir.List()) {
    const std::string full = dir / path;
    struct stat status {};
    lstat(full.c_str(), &status);
    std::string line = path + " " + std::to_string(status.st_mode) + " " +
                       std::to_string(status.st_mtim.tv_sec) + "." +
                       std::to_string(status.st_mtim.tv_nsec);
    if (S_ISREG(status.st_mode)) line += " " + ReadFile(full);
    if (S_ISLNK(status.st_mode)) {
      char target[256] = {};
      line += " -> " + std::string(target, static_cast<std::size_t>(
                                               readlink(full.c_str(), target, sizeof target)));
    }
    lines.push_back(line);
  }
  return lines;
}

// A load that fails in its last archive leaves a populated install
// directory as it was, to the byte and the modification time.
TEST(LoadingTest, ALoadFailingInItsLastArchiveLeavesTheInstallDirectoryAsItWas) {
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    Scene s;
    const std::string ending = compressed ? "tar.z" : ".tar";
    s.Stage({"tools/edit", "tools/view", "data/maps", "doc/guide"});
    s.MakeArchive("02" + ending, {"tools"}, compressed);
    s.MakeArchive("03" + ending, {"data"}, compressed);
    s.MakeArchive("04" + ending, {"doc"}, compressed);
    // What an earlier load and the administrator left.
    s.install.Write("tools/edit", "an older editor");
    s.install.Write("tools/local", "the administrator's own");
    s.install.Write("data/maps", "older maps");
    ASSERT_EQ(symlink("tools/edit", (s.install / "editor").c_str()), 0);
    const std::vector<std::string> before = Snapshot(s.install);
    s.WriteSelection(Entry("02", "tools", 'D') + Entry("03", "data/maps") +
                     Entry("04", "doc/guide") + Entry("04", "doc/missing"));
    EXPECT_EQ(s.Load(), 1);
    EXPECT_EQ(s.t.out.str(), kFailed);
    EXPECT_EQ(s.t.err.str(),
              "doc/missing: not found in archive " + s.distribution + "/04" + ending +
                  "; the table of contents names it: add it to the archive, or take it out of "
                  "the table of contents\n");
    EXPECT_EQ(Snapshot(s.install), before);
  }
}

// As Snapshot, with each path's owner.
std::vector<std::string> OwnedSnapshot(const ScratchDir& dir) {
  std::vector<std::string> lines = Snapshot(dir);
  const std::vector<std::string> paths = dir.List();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    struct stat status {};
    lstat((dir / paths[i]).c_str(), &status);
    lines[i] += " " + std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid);
  }
  return lines;
}

// Archives as the tools of a build pipeline write them load as `tar xf`
// extracts them: the same tree, to the nanosecond, owners included. Times
// before 1970 (base-256 or pax), members written twice (the last copy
// wins and is listed once), long and non-ASCII names, set-user-ID modes.
TEST(LoadingTest, ArchivesOfMainstreamWritersLoadAsTarExtractsThem) {
  const bool bsdtar = std::system("command -v bsdtar >/dev/null 2>&1") == 0;
  const std::string tree =
      "mkdir -p pkg/sub && printf one > pkg/file && printf two > pkg/sub/deep && "
      "printf old > pkg/old && touch -d @-86400 pkg/old && "
      "printf frac > pkg/frac && touch -d @1700000000.123456789 pkg/frac && "
      "printf cafe > 'pkg/caf\xc3\xa9' && printf long > pkg/" +
      std::string(120, 'n') +
      " && "
      "ln -s file pkg/link && ln pkg/file pkg/hard && printf suid > pkg/suid && "
      "chmod 4750 pkg/suid && chmod 700 pkg/sub && touch -d @1000000000 pkg/sub && "
      "{ [ \"$(id -u)\" != 0 ] || chown 1234:2345 pkg/suid; } && ";
  const std::string python =
      "python3 -c 'import sys, tarfile; t = tarfile.open(sys.argv[1], \"w\", format=tarfile.";
  struct Producer {
    std::string what;
    std::string command;  // writes the archive "$OUT"
    std::string listed;   // what a listing load prints, when checked
  };
  std::vector<Producer> producers = {
      {"GNU tar, gnu format (a time before 1970 in base-256)",
       tree + "/bin/tar cf \"$OUT\" --format=gnu pkg", ""},
      {"GNU tar, pax format", tree + "/bin/tar cf \"$OUT\" --format=pax pkg", ""},
      {"GNU tar, reproducible-build options",
       tree + "/bin/tar cf \"$OUT\" --format=gnu --sort=name --owner=0 --group=0 "
              "--numeric-owner --mtime=@-3600 pkg",
       ""},
      {"GNU tar, a newer copy appended",
       tree + "rm pkg/hard && /bin/tar cf \"$OUT\" pkg && printf newer > pkg/sub/deep && "
              "/bin/tar rf \"$OUT\" pkg/sub/deep",
       ""},
      {"find piped into GNU tar without --no-recursion",
       tree + "rm pkg/hard && find pkg | LC_ALL=C sort | /bin/tar cf \"$OUT\" -T -", ""},
      {"Python's tarfile, pax format (a whole pax time before 1970)",
       tree + python + "PAX_FORMAT); t.add(\"pkg\"); t.close()' \"$OUT\"", ""},
      {"Python's tarfile, gnu format",
       tree + python + "GNU_FORMAT); t.add(\"pkg\"); t.close()' \"$OUT\"", ""},
  };
  if (bsdtar) {
    producers.push_back({"bsdtar, its default format", tree + "bsdtar cf \"$OUT\" pkg", ""});
    producers.push_back({"bsdtar, pax format", tree + "bsdtar cf \"$OUT\" --format=pax pkg", ""});
    producers.push_back(
        {"bsdtar, gnu format", tree + "bsdtar cf \"$OUT\" --format=gnutar pkg", ""});
  }
  for (const Producer& producer : producers) {
    SCOPED_TRACE(producer.what);
    Scene s;
    ScratchDir reference;
    ASSERT_EQ(s.runner.RunShell("cd " + ShellQuote(s.staging.path()) + " && OUT=" +
                                ShellQuote(s.medium / "02.tar") + " && " + producer.command),
              0)
        << producer.command;
    ASSERT_EQ(s.runner.RunShell("cd " + ShellQuote(reference.path()) + " && /bin/tar xf " +
                                ShellQuote(s.medium / "02.tar") +
                                " --delay-directory-restore 2>/dev/null"),
              0);
    s.WriteSelection(Entry("02", "pkg", 'D'));
    EXPECT_EQ(s.Load(0, true), -1) << s.t.err.str();
    EXPECT_EQ(s.t.err.str(), "");
    EXPECT_EQ(OwnedSnapshot(s.install), OwnedSnapshot(reference));
    // Each path listed once, whatever the archive repeats.
    std::vector<std::string> listed;
    std::string out = s.t.out.str();
    for (std::size_t at = 0; (at = out.find("\npkg", at)) != std::string::npos; ++at)
      listed.push_back(out.substr(at + 1, out.find('\n', at + 1) - at - 1));
    std::vector<std::string> unique = listed;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(unique.size(), listed.size()) << out;
  }
}

// What the load refuses, it refuses naming the archive, the member and
// what is wrong with it, and what the archive's maker should change.
TEST(LoadingTest, RefusalsNameTheArchiveTheMemberAndTheRemedy) {
  const std::string python_negative_fraction =
      "python3 -c 'import sys, tarfile, io; t = tarfile.open(sys.argv[1], \"w\", "
      "format=tarfile.PAX_FORMAT); i = tarfile.TarInfo(\"pkg/frac\"); i.mtime = -1.5; "
      "t.addfile(i, io.BytesIO(b\"\")); t.close()' \"$OUT\"";
  struct Case {
    std::string what;
    std::string command;  // writes "$OUT"
    std::vector<std::string> says;
  };
  std::vector<Case> cases = {
      {"a time before 1970 with a fraction (Python)",
       python_negative_fraction,
       {"member 'pkg/frac'", "mtime record '-1.5'", "whole seconds"}},
      {"a member that is first a file, then a directory",
       "mkdir -p a/pkg b/pkg/x && printf f > a/pkg/x && /bin/tar cf \"$OUT\" -C a pkg/x && "
       "/bin/tar rf \"$OUT\" -C b pkg/x",
       {"member 'pkg/x/' is in the archive twice, as a file and as a directory",
        "archive it once"}},
      {"a hard link to a member written twice",
       "mkdir pkg && printf f > pkg/f && ln pkg/f pkg/h && /bin/tar cf \"$OUT\" pkg/h pkg/f && "
       "/bin/tar rf \"$OUT\" pkg/f",
       {"member 'pkg/f' is in the archive twice", "archive it once"}},
      {"a sparse file (GNU tar --sparse)",
       "mkdir pkg && truncate -s 1M pkg/holes && printf x >> pkg/holes && "
       "/bin/tar cf \"$OUT\" --sparse pkg",
       {"member 'pkg/holes' is a sparse file", "rebuild the archive without --sparse"}},
  };
  for (const bool compressed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + (compressed ? ", compressed" : ""));
      Scene s;
      ASSERT_EQ(s.runner.RunShell("cd " + ShellQuote(s.staging.path()) +
                                  " && OUT=" + ShellQuote(s.work / "02.tar") + " && " + c.command +
                                  (compressed ? " && gzip -c " : " && cat ") +
                                  ShellQuote(s.work / "02.tar") + " > " +
                                  ShellQuote(s.medium / (compressed ? "02tar.z" : "02.tar"))),
                0);
      s.WriteSelection(Entry("02", "pkg", 'D'));
      EXPECT_EQ(s.Load(), 1);
      EXPECT_EQ(s.t.out.str(), kFailed);
      const std::string err = s.t.err.str();
      EXPECT_EQ(err.find(s.distribution + "/02"), 0u) << err;
      for (const std::string& part : c.says)
        EXPECT_NE(err.find(part), std::string::npos) << err << "lacks: " << part;
      EXPECT_EQ(s.install.List(), std::vector<std::string>{});
    }
  }
  // gunzip's own reason is kept.
  Scene s;
  s.Stage({"pkg/file"});
  s.MakeArchive("02tar.z", {"pkg"}, true);
  ASSERT_EQ(s.runner.RunShell("printf garbage >> " + ShellQuote(s.medium / "02tar.z")), 0);
  s.WriteSelection(Entry("02", "pkg", 'D'));
  EXPECT_EQ(s.Load(), 1);
  EXPECT_NE(s.t.err.str().find("02tar.z: gunzip could not decompress it (decompression OK, "
                               "trailing garbage ignored); the file holds more than the "
                               "compressed archive"),
            std::string::npos)
      << s.t.err.str();
}

// A load over an installed tree replaces every member, whatever stands at
// its place, keeps what no member names, and gives the directories the
// modes and times the archive carries; a later run's member replaces an
// earlier one's. Runs 02, 03, 02 read each archive once.
TEST(LoadingTest, AReinstallReplacesEveryMember) {
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    Scene s;
    const std::string ending = compressed ? "tar.z" : ".tar";
    s.Stage({"tools/edit", "tools/view", "tools/lib/a", "data/maps", "over"});
    ASSERT_EQ(chmod((s.staging / "tools").c_str(), 0750), 0);
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (s.staging / "tools").c_str(), times, 0), 0);
    s.MakeArchive("02" + ending, {"tools", "over"}, compressed);
    s.staging.Write("over", "from 03");
    s.MakeArchive("03" + ending, {"data", "over"}, compressed);
    s.WriteSelection(Entry("02", "tools", 'D') + Entry("02", "over") + Entry("03", "data/maps") +
                     Entry("03", "over") + Entry("02", "tools/view"));
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "fresh" : "over the first");
      if (round == 1) {
        // Damage of every kind.
        s.install.Write("tools/edit", "changed");
        ASSERT_EQ(unlink((s.install / "tools/view").c_str()), 0);
        ASSERT_EQ(rename((s.install / "tools/lib").c_str(), (s.install / "moved").c_str()), 0);
        s.install.Write("tools/lib", "a file where a directory was");
        ASSERT_EQ(unlink((s.install / "data/maps").c_str()), 0);
        s.install.MakeDir("data/maps");
        ASSERT_EQ(chmod((s.install / "tools").c_str(), 0700), 0);
        s.install.Write("tools/local", "the administrator's own");
      }
      s.t.out.str("");
      s.runner.started.clear();
      EXPECT_EQ(s.Load(), -1) << s.t.err.str();
      EXPECT_EQ(s.t.out.str(), kFinished);
      EXPECT_EQ(s.install.Read("tools/edit"), "tools/edit");
      EXPECT_EQ(s.install.Read("tools/view"), "tools/view");
      EXPECT_EQ(s.install.Read("tools/lib/a"), "tools/lib/a");
      EXPECT_EQ(s.install.Read("data/maps"), "data/maps");
      EXPECT_EQ(s.install.Read("over"), "from 03");
      struct stat status {};
      ASSERT_EQ(stat((s.install / "tools").c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, 0750u);
      EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);
      EXPECT_EQ(TarRuns(s.runner), 2);
      if (round == 1) {
        EXPECT_EQ(s.install.Read("tools/local"), "the administrator's own");
      }
      for (const std::string& entry : s.install.List())
        EXPECT_FALSE(entry.starts_with(".plx-")) << entry;
    }
  }
}

// A staging directory that a killed load left is removed by the next load
// into that directory when the installer's own directory marks it; anything
// else named like one is left alone.
TEST(LoadingTest, AStagingDirectoryLeftBehindIsRemovedByTheNextLoad) {
  Scene s;
  s.Stage({"a"});
  s.MakeArchive("02.tar", {"a"});
  s.install.Write(".plx-load-0badf00d/0/half-written", "x");
  s.install.Write(".plx-installer/staging-0badf00d", "");
  ASSERT_EQ(chmod((s.install / ".plx-installer").c_str(), 0700), 0);
  s.install.Write(".plx-load-notes/mine", "another user's notes");
  s.install.Write(".plx-load-0000cafe/unmarked", "x");
  s.install.Write(".plx-loader", "not the installer's");
  s.WriteSelection(Entry("02", "a"));
  EXPECT_EQ(s.Load(), -1) << s.t.err.str();
  EXPECT_EQ(s.install.List(),
            (std::vector<std::string>{".plx-load-0000cafe/", ".plx-load-0000cafe/unmarked",
                                      ".plx-load-notes/", ".plx-load-notes/mine", ".plx-loader",
                                      "a"}));
}

TEST(LoadingTest, EmptySelectionRunsNothing) {
  Scene s;
  s.WriteSelection("");
  EXPECT_EQ(s.Load(), -1);
  EXPECT_TRUE(s.runner.started.empty());
  EXPECT_EQ(s.t.out.str(), "\n");
}

TEST(LoadingTest, UnreadableSelectionEndsTheRun) {
  Scene s;
  EXPECT_EQ(s.Load(), 1);
  EXPECT_EQ(s.t.out.str(), "\n");
  EXPECT_EQ(s.t.err.str(), s.selection + ": No such file or directory\n");
}

}  // namespace
}  // namespace installer
