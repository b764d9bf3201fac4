#include "operations/loading.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "doubles/test_console.h"
#include "medium/medium_names.h"
#include "operations/extraction_command.h"
#include "operations/name_list_file.h"
#include "support/scratch.h"
#include "support/toc_builder.h"
#include "system/shell_quote.h"
#include "unit/operations/operations_fixture.h"

namespace installer {
namespace {

using operations_test::ExitStatusOf;
using operations_test::InDirectory;
using operations_test::RecordingRunner;
using testing_support::ReadFile;
using testing_support::ScratchDir;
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
  void WriteSelection(const std::string& content) const { WriteFile(selection, content); }

  // Runs RunTAR in the install directory; the exit status, or -1 when it
  // returned.
  int Load(int name_variant_index = 0, bool list = false, CommandRunner* other = nullptr) {
    InDirectory in(install.path());
    return ExitStatusOf([&] {
      RunTAR(t.console, other ? *other : runner, distribution, selection, work.path(),
             name_variant_index, list);
    });
  }

  ScratchDir staging, medium, install, work;
  std::string distribution = medium.path();
  std::string selection = medium / "pak";
  PosixCommandRunner runner;
  TestConsole t;
};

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

// A directory entry followed by entries below it in the same volume: the
// directory brings them, and the extractor is not asked for them again.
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

TEST(LoadingTest, ListFlagMakesTheExtractorListTheNames) {
  for (const bool list : {false, true}) {
    Scene s;
    s.Stage({"tools/edit"});
    s.MakeArchive("02.tar", {"tools/edit"});
    s.WriteSelection(Entry("02", "tools/edit"));
    const std::string listing = s.medium / "listing";
    {
      // The extractor writes its listing to the installer's own output.
      std::fflush(stdout);
      const int saved = dup(1);
      const int fd = open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      close(fd);
      EXPECT_EQ(s.Load(0, list), -1);
      dup2(saved, 1);
      close(saved);
    }
    EXPECT_EQ(ReadFile(listing), list ? "tools/edit\n" : "");
    EXPECT_EQ(s.t.out.str(), kFinished);
  }
}

TEST(LoadingTest, OneCommandPerRunOfConsecutiveEntriesOfOneVolume) {
  Scene s;
  // Lines that end before column 80 name no member; a run without any
  // member runs nothing, since a bare command would extract the archive.
  const std::string short_line = Entry("02", "").substr(0, 75) + "\n";
  s.WriteSelection(Entry("01", "a") + Entry("01", "b c") + short_line + Entry("02", "d") +
                   Entry("01", "e") + Entry("04", "").substr(0, 70) + "\n" + "01 F O x\n");
  RecordingRunner recorder;
  EXPECT_EQ(s.Load(0, false, &recorder), -1);
  const std::string archive = ShellQuote(s.distribution) + "/";
  EXPECT_EQ(recorder.shell_commands,
            (std::vector<std::string>{
                "/bin/tar xf " + archive + "'01'.tar --no-unquote -- 'a' 'b' 'c'",
                "/bin/tar xf " + archive + "'02'.tar --no-unquote -- 'd'",
                "/bin/tar xf " + archive + "'01'.tar --no-unquote -- 'e'",
            }));
  EXPECT_EQ(s.t.out.str(), kFinished);
}

TEST(LoadingTest, FailedRunEndsLoadingAndLeavesEarlierRunsInPlace) {
  Scene s;
  s.Stage({"one/a", "two/b", "three/c"});
  s.MakeArchive("01.tar", {"one"});
  s.MakeArchive("03.tar", {"three"});  // 02.tar is missing
  s.WriteSelection(Entry("01", "one/a") + Entry("02", "two/b") + Entry("03", "three/c"));
  EXPECT_EQ(s.Load(), 1);
  EXPECT_EQ(s.t.out.str(), kFailed);
  EXPECT_EQ(s.install.List(), (std::vector<std::string>{"one/", "one/a"}));
}

TEST(LoadingTest, MemberMissingFromTheArchiveFailsTheRun) {
  Scene s;
  s.Stage({"one/a"});
  s.MakeArchive("01.tar", {"one"});
  s.WriteSelection(Entry("01", "one/a") + Entry("01", "one/nothing"));
  EXPECT_EQ(s.Load(), 1);
  EXPECT_EQ(s.t.out.str(), kFailed);
}

// The extractor may take all it was asked for from a damaged stream; the
// decompressor's complaint must still fail the run.
TEST(LoadingTest, CorruptOrTruncatedCompressedArchiveFailsTheRun) {
  const struct {
    std::string name;
    std::function<std::string(std::string)> damage;
  } cases[] = {
      {"checksum",
       [](std::string gz) {
         gz[gz.size() - 6] ^= 0x55;
         return gz;
       }},
      {"truncated", [](std::string gz) { return gz.substr(0, gz.size() * 3 / 4); }},
      {"not gzip", [](std::string) { return std::string("plain text, not gzip"); }},
  };
  for (const auto& c : cases) {
    Scene s;
    s.Stage({"tools/edit"});
    std::string filler;
    for (int i = 0; i < 4000; ++i) filler += std::to_string(i * 7919 % 10007) + " ";
    s.staging.Write("zz/filler", filler);
    s.MakeArchive("02tar.z", {"tools", "zz"}, true);
    s.medium.Write("02tar.z", c.damage(s.medium.Read("02tar.z")));
    s.WriteSelection(Entry("02", "tools/edit"));
    EXPECT_EQ(s.Load(), 1) << c.name;
    EXPECT_EQ(s.t.out.str(), kFailed) << c.name;
  }
}

TEST(LoadingTest, NamesWithSpecialCharactersReachTheExtractorUnchanged) {
  const std::vector<std::string> names{"semi;colon", "quo'te", "dol$lar",     "star*",      "-x",
                                       "--",         "-C",     "back\\slash", "tab\\tname", "a\"b",
                                       "tick`id`",   "amp&",   "$(false)"};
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
    for (const std::string& name : names) selection += Entry("02", name);
    s.WriteSelection(selection);
    EXPECT_EQ(s.Load(1), -1) << compressed;
    EXPECT_EQ(s.t.out.str(), kFinished);
    for (const std::string& name : names) EXPECT_EQ(s.install.Read(name), name) << name;
    EXPECT_FALSE(s.install.Exists("starbox"));
    EXPECT_FALSE(s.install.Exists("decoy"));
  }
}

// More member names than one command text holds: one command reads them
// from the name list file, verbatim, and the file goes afterwards.
TEST(LoadingTest, LongVolumeRunIsExtractedByOneCommandFromTheNameList) {
  for (const bool compressed : {false, true}) {
    Scene s;
    std::vector<std::string> files;
    std::string selection;
    for (int i = 0; i < 1200; ++i) {
      char name[96];
      std::snprintf(name, sizeof name, "pkg/%04d-a-rather-long-file-name-to-fill-the-command.dat",
                    i);
      files.push_back(name);
    }
    // Names the extractor must take as they are: no option, no escape
    // sequence, no wildcard.
    for (const char* name :
         {"-x", "--", "-Tfoo", "back\\slash", "tab\\tname", "star*", "q'uote", "new\\nline"})
      files.push_back(name);
    for (const std::string& file : files) selection += Entry("02", file);
    s.Stage(files);
    s.staging.Write("starbox", "decoy");
    s.staging.Write("Tfoo", "decoy");
    s.MakeArchive(compressed ? "02tar.z" : "02.tar",
                  {"pkg", "-x", "--", "-Tfoo", "back\\slash", "tab\\tname", "star*", "q'uote",
                   "new\\nline", "starbox", "Tfoo"},
                  compressed);
    s.WriteSelection(selection);

    RecordingRunner recorder;
    ASSERT_EQ(s.Load(0, false, &recorder), -1);
    ASSERT_EQ(recorder.shell_commands.size(), 1u);
    EXPECT_NE(recorder.shell_commands[0].find("--null --verbatim-files-from --no-unquote -T " +
                                              ShellQuote(s.work / "names")),
              std::string::npos);

    EXPECT_EQ(s.Load(), -1) << compressed;
    EXPECT_EQ(s.t.out.str(), kFinished + kFinished);
    EXPECT_EQ(s.install.List("pkg").size(), 1200u);
    for (const std::string& file : files) EXPECT_EQ(s.install.Read(file), file) << file;
    EXPECT_FALSE(s.install.Exists("starbox"));
    EXPECT_FALSE(s.install.Exists("Tfoo"));
    EXPECT_EQ(s.work.List(), std::vector<std::string>{}) << "the name list is gone";
  }
}

// The name list carries any byte but NUL, a newline included.
TEST(LoadingTest, NameListTakesEveryNameVerbatim) {
  Scene s;
  const std::vector<std::string> names{"new\nline", "-x", "a\\b", "*"};
  s.Stage(names);
  s.Stage({"decoy"});
  s.MakeArchive("02.tar", {"new\nline", "-x", "a\\b", "*", "decoy"});
  const std::string list = s.work / "names";
  std::string error;
  ASSERT_TRUE(WriteNameList(list, names, error)) << error;
  EXPECT_EQ(ReadFile(list), std::string("new\nline\0-x\0a\\b\0*\0", 18));
  {
    InDirectory in(s.install.path());
    EXPECT_EQ(s.runner.RunShell(NameListCommand({-1, 0}, s.distribution, "02", list, false)), 0);
  }
  EXPECT_EQ(s.install.List(), (std::vector<std::string>{"*", "-x", "a\\b", "new\nline"}));
}

// A link in the install directory, made by an earlier volume run or there
// before, is never written through: the load fails before the command
// that would, naming the path.
TEST(LoadingTest, NeverWritesThroughALinkInTheInstallDirectory) {
  struct Case {
    std::string what;
    std::string selection;  // volume 01 brings "link", 02 the rest
    bool link_there_before;
    std::string reported;
  };
  const Case cases[] = {
      {"link from an earlier run", Entry("01", "link") + Entry("02", "link/evil.txt"), false,
       "link/evil.txt: not extracted: link is a symbolic link\n"},
      {"link there before", Entry("02", "ok") + Entry("02", "link/evil.txt"), true,
       "link/evil.txt: not extracted: link is a symbolic link\n"},
      {"deeper, below a covered name", Entry("02", "dir") + Entry("02", "dir/deep/link/x"), true,
       "dir/deep/link/x: not extracted: dir/deep/link is a symbolic link\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.staging.Write("ok", "ok");
    s.staging.Write("link/evil.txt", "evil");
    s.staging.Write("dir/deep/link/x", "evil");
    s.MakeArchive("02.tar", {"ok", "link/evil.txt", "dir"});
    // The archive of volume 01 holds "link" as a symbolic link.
    ScratchDir outside, link_staging;
    ASSERT_EQ(symlink(outside.path().c_str(), (link_staging / "link").c_str()), 0);
    ASSERT_EQ(s.runner.RunShell("cd " + ShellQuote(link_staging.path()) + " && /bin/tar cf " +
                                ShellQuote(s.medium / "01.tar") + " link"),
              0);
    if (c.link_there_before) {
      s.install.MakeDir("dir/deep");
      ASSERT_EQ(symlink(outside.path().c_str(), (s.install / "link").c_str()), 0);
      ASSERT_EQ(symlink(outside.path().c_str(), (s.install / "dir/deep/link").c_str()), 0);
    }
    s.WriteSelection(c.selection);
    EXPECT_EQ(s.Load(), 1);
    EXPECT_EQ(s.t.out.str(), kFailed);
    EXPECT_EQ(s.t.err.str(), c.reported);
    EXPECT_EQ(outside.List(), std::vector<std::string>{});
  }
}

TEST(LoadingTest, EmptySelectionRunsNothing) {
  Scene s;
  s.WriteSelection("");
  RecordingRunner recorder;
  EXPECT_EQ(s.Load(0, false, &recorder), -1);
  EXPECT_TRUE(recorder.shell_commands.empty());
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
