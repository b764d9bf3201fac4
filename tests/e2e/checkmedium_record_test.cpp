// checkmedium --installed INSTALL_DIR without a medium, on a record that
// the test writes through the installer's own writer: the packages and
// where they came from, the owner of a path, the paths of a package, what
// changed since the load (text and --state JSON), and a record that is
// missing, damaged or of another version.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "record/installer_directory.h"
#include "record/path_entry.h"
#include "record/record_file.h"
#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::Diff;
using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// Lays out a small install tree, records it with the installer's own gathering and writing
// functions, and compares the output, errors and exit status of checkmedium run on it. SetUp sets
// the files' times before it gathers their entries, because the record holds what the tree looked
// like at that moment. The tests then query the record as it is, or first change the tree, the
// record file or the mode of the installer's directory. The program gets the install directory as
// a relative name, while several expected messages hold its absolute path.
const std::string kFirst = std::string(32, 'a') + std::string(32, 'b');
const std::string kSecond(64, 'c');

// Four packages hold eight paths in all, but "tools" belongs to two of them, so there are seven
// different ones. One path has a line end in it and one product a tab, for the escapes in the
// output.
class RecordQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.Write("install/tools/edit", "editor\n");
    scratch_.Write("install/tools/edit.hlp", "help\n");
    scratch_.Write("install/data/maps.dat", "maps\n");
    scratch_.Write("install/data/new\nline", "odd\n");
    ASSERT_EQ(::symlink("edit", (scratch_ / "install/tools/current").c_str()), 0);
    for (const char* path : {"tools/edit", "tools/edit.hlp", "data/maps.dat", "data/new\nline",
                             "tools/current", "tools", "data"}) {
      // A time no change made by the test can keep.
      const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 5}};
      // AT_SYMLINK_NOFOLLOW gives tools/current a time of its own; without it the call would reach
      // tools/edit through the link. This comes after all entries are made, since adding a name to
      // a directory sets that directory's time anew.
      ASSERT_EQ(::utimensat(AT_FDCWD, (Install() + "/" + path).c_str(), times, AT_SYMLINK_NOFOLLOW),
                0);
    }
    // The mode is then set outright, whatever the umask, to one that lets nobody but the owner
    // write: a directory writable by others is refused.
    scratch_.MakeDir(std::string("install/") + installer::kInstallerDirectoryText);
    ::chmod(Own().c_str(), 0755);
    const int root = ::open(Install().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    // Gathers each entry from the disk as it is now, by a path relative to root. It can therefore
    // be called only once the times are set and while root is open.
    const auto package = [&](std::string module, std::string title, std::string product,
                             const std::string& medium, std::vector<std::string> paths) {
      installer::RecordedPackage recorded;
      recorded.key = {std::move(module), std::move(title)};
      recorded.product = std::move(product);
      recorded.medium = medium;
      for (const std::string& path : paths)
        recorded.paths.push_back(installer::GatherEntry(root, path).entry);
      return recorded;
    };
    // The order matters: the listing, the owners of a path and the --state output are expected in
    // the order of the packages here.
    record_.packages = {
        package("Base tools", "Tools directory", "State", kFirst, {"tools"}),
        package("Base tools", "Editor", "State", kFirst, {"tools/edit", "tools/edit.hlp"}),
        package("Data", "Maps", "State", kFirst, {"data", "data/maps.dat", "data/new\nline"}),
        package("Other", "Links", "Second\trelease", kSecond, {"tools/current", "tools"}),
    };
    ::close(root);
    Write(record_);
  }

  std::string Install() const { return scratch_ / "install"; }
  std::string Own() const {
    return scratch_ / (std::string("install/") + installer::kInstallerDirectoryText);
  }
  std::string RecordPath() const { return Own() + "/" + installer::kRecordFileName; }

  // Takes the installer's directory as an open descriptor, not a path; std::nullopt means that the
  // record was written.
  void Write(const installer::Record& record) const {
    const int own = ::open(Own().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    ASSERT_EQ(installer::WriteRecord(own, record), std::nullopt);
    ::close(own);
  }

  // Runs in the scratch directory, so the argument "install" names the same directory as
  // Install().
  ProgramRun Check(std::vector<std::string> arguments) const {
    ProgramCall call;
    call.program = CHECKMEDIUM_BINARY;
    call.arguments = std::move(arguments);
    call.directory = scratch_.path();
    return RunProgram(call);
  }

  ScratchDir scratch_;
  installer::Record record_;
};

TEST_F(RecordQueries, ThePackagesAndWhereTheyCameFrom) {
  const ProgramRun run = Check({"--installed", "install"});
  // Five fields separated by tabs: module, title, product, medium and number of paths. The tab
  // inside the product comes out as \x09, so it can't be taken for a separator.
  const std::string expected = "Base tools\tTools directory\tState\t" + kFirst +
                               "\t1\n"
                               "Base tools\tEditor\tState\t" +
                               kFirst +
                               "\t2\n"
                               "Data\tMaps\tState\t" +
                               kFirst +
                               "\t3\n"
                               "Other\tLinks\tSecond\\x09release\t" +
                               kSecond + "\t2\n";
  EXPECT_EQ(run.out, expected) << Diff(expected, run.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

TEST_F(RecordQueries, WhoOwnsAPathAndWhatAPackageHolds) {
  // Asks five questions in one run: a path with two owners, an absolute path with "/./" and "//"
  // in it that comes down to data/maps.dat, a path nobody holds, and two outside the install
  // directory. The answers still appear on stdout when others fail, but one failure is enough for
  // status 1.
  ProgramRun run = Check({"--installed=install", "--owner", "tools", "--owner",
                          Install() + "/./data//maps.dat", "--owner", "tools/none", "--owner",
                          "/elsewhere/tools", "--owner", "../install/tools"});
  EXPECT_EQ(run.out,
            "Base tools\tTools directory\ttools\n"
            "Other\tLinks\ttools\n"
            "Data\tMaps\tdata/maps.dat\n");
  EXPECT_EQ(run.err,
            "checkmedium: tools/none: no recorded package holds it\n"
            "checkmedium: /elsewhere/tools: not in " +
                Install() +
                "\n"
                "checkmedium: ../install/tools: not in " +
                Install() + "\n");
  EXPECT_EQ(run.status, 1);

  // A package is named by its module and title with a tab between them. The line end within the
  // third path is printed as \x0a, which keeps one path to a line.
  run = Check({"--installed", "install", "--paths", "Data\tMaps"});
  EXPECT_EQ(run.out, "data\ndata/maps.dat\ndata/new\\x0aline\n");
  EXPECT_EQ(run.status, 0);
  run = Check({"--installed", "install", "--paths", "Data\tCoast"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "checkmedium: " + Install() + ": no package 'Coast' of module 'Data' is recorded\n");
  EXPECT_EQ(run.status, 1);
}

TEST_F(RecordQueries, WhatChangedSinceTheLoad) {
  ProgramRun run = Check({"--installed", "install", "--changed"});
  // Seven and not eight: "tools" is recorded for two packages but compared once.
  EXPECT_EQ(run.out, "checkmedium: 7 recorded path(s) compared, 0 changed, 0 absent\n");
  EXPECT_EQ(run.status, 0);

  // The new text is as long as the old one, 7 bytes, so a comparison of sizes alone would miss it.
  testing_support::WriteFile(Install() + "/tools/edit", "EDITOR\n");
  // A chmod leaves the modification time alone, so the mode is the one difference expected for
  // this file.
  ASSERT_EQ(::chmod((Install() + "/tools/edit.hlp").c_str(), 0600), 0);
  // Removing a name also changes the time of the directory that held it. Neither data nor tools is
  // expected among the findings, so a new time on a directory must not count as a change.
  ASSERT_EQ(::unlink((Install() + "/data/maps.dat").c_str()), 0);
  ASSERT_EQ(::unlink((Install() + "/tools/current").c_str()), 0);
  // The link is made anew, which gives it a new time as well as a new target. No file "view"
  // exists; the link itself is compared, not what it leads to.
  ASSERT_EQ(::symlink("view", (Install() + "/tools/current").c_str()), 0);
  run = Check({"--installed", "install", "--changed"});
  const std::string expected = Install() + "/tools/edit: changed since the load: content, modification time\n" +
                               Install() + "/tools/edit.hlp: changed since the load: mode\n" +
                               Install() + "/data/maps.dat: absent\n" + Install() +
                               "/tools/current: changed since the load: modification time, link target\n"
                               "checkmedium: 7 recorded path(s) compared, 3 changed, 1 absent\n";
  EXPECT_EQ(run.out, expected) << Diff(expected, run.out);
  EXPECT_EQ(run.status, 1);

  // The same changes that give --changed status 1 leave --state at 0: here they are part of the
  // answer, not a failure.
  run = Check({"--state", "--installed", "install"});
  const std::string json =
      "{\n"
      "  \"install_dir\": \"" +
      Install() +
      "\",\n"
      "  \"install_dir_exists\": true,\n"
      "  \"record\": \"" +
      RecordPath() +
      "\",\n"
      "  \"record_exists\": true,\n"
      "  \"packages\": [\n"
      "    {\n"
      "      \"module\": \"Base tools\", \"package\": \"Tools directory\",\n"
      "      \"product\": \"State\", \"medium\": \"" +
      kFirst +
      "\",\n"
      "      \"state\": \"installed\",\n"
      "      \"paths\": 1,\n"
      "      \"absent\": [],\n"
      "      \"different\": []\n"
      "    },\n"
      "    {\n"
      "      \"module\": \"Base tools\", \"package\": \"Editor\",\n"
      "      \"product\": \"State\", \"medium\": \"" +
      kFirst +
      "\",\n"
      "      \"state\": \"different\",\n"
      "      \"paths\": 2,\n"
      "      \"absent\": [],\n"
      "      \"different\": [{\"path\": \"tools/edit\", \"differs\": [\"content\", \"modification time\"]}, "
      "{\"path\": \"tools/edit.hlp\", \"differs\": [\"mode\"]}]\n"
      "    },\n"
      "    {\n"
      "      \"module\": \"Data\", \"package\": \"Maps\",\n"
      "      \"product\": \"State\", \"medium\": \"" +
      kFirst +
      "\",\n"
      "      \"state\": \"partial\",\n"
      "      \"paths\": 3,\n"
      "      \"absent\": [\"data/maps.dat\"],\n"
      "      \"different\": []\n"
      "    },\n"
      "    {\n"
      "      \"module\": \"Other\", \"package\": \"Links\",\n"
      "      \"product\": \"Second\\u0009release\", \"medium\": \"" +
      kSecond +
      "\",\n"
      "      \"state\": \"different\",\n"
      "      \"paths\": 2,\n"
      "      \"absent\": [],\n"
      "      \"different\": [{\"path\": \"tools/current\", \"differs\": "
      "[\"modification time\", \"link target\"]}]\n"
      "    }\n"
      "  ]\n"
      "}\n";
  EXPECT_EQ(run.out, json) << Diff(json, run.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// A record that cannot be used is named, and no question is answered from
// it; --state says that there is none to use.
TEST_F(RecordQueries, NoRecordADamagedOneOrAnotherVersion) {
  // The good record as SetUp wrote it, from which the cut and the altered case are made.
  const std::string text = testing_support::ReadFile(RecordPath());
  struct Case {
    const char* name;
    std::string record;  // empty: none
    std::string err;
  };
  const std::vector<Case> cases = {
      {"damaged", text.substr(0, text.size() / 2),
       "checkmedium: " + RecordPath() + ": damaged: cut short: the last line has no end\n"},
      {"altered",
       [&] {
         // Changes a single letter and no length, so the lines still read well and only the
         // checksum on the end line can tell. The search is case-sensitive and passes over the
         // path maps.dat.
         std::string altered = text;
         altered[altered.find("Maps")] = 'm';
         return altered;
       }(),
       "checkmedium: " + RecordPath() +
           ": damaged: line 16: the checksum on the end line does not match the lines before it\n"},
      {"another version", "plx-installer-record\t2\nwhatever\n",
       "checkmedium: " + RecordPath() +
           ": unknown version: line 1: version 2; this installer reads version 1\n"},
      {"none", "",
       "checkmedium: install: no record of installed packages (" + RecordPath() + ")\n"},
  };
  for (const Case& c : cases) {
    ::unlink(RecordPath().c_str());
    // Writes the text directly, since the installer's writer would make only a well-formed record.
    // With an empty text the file stays removed.
    if (!c.record.empty()) testing_support::WriteFile(RecordPath(), c.record);
    // The three kinds of question must fail alike, with nothing on stdout, so that no part of an
    // answer is given before the record is found unusable.
    for (const std::vector<std::string>& question :
         {std::vector<std::string>{"--installed", "install"},
          {"--installed", "install", "--changed"},
          {"--installed", "install", "--owner", "tools"}}) {
      const ProgramRun run = Check(question);
      EXPECT_EQ(run.out, "") << c.name;
      EXPECT_EQ(run.err, c.err) << c.name;
      EXPECT_EQ(run.status, 1) << c.name;
    }
    const ProgramRun state = Check({"--state", "--installed", "install"});
    // For --state, having no record is an answer, with an empty package list and status 0. A
    // record that is there but can't be used is an error, and no JSON is begun.
    if (c.record.empty()) {
      EXPECT_EQ(state.status, 0);
      EXPECT_NE(state.out.find("\"record_exists\": false,\n  \"packages\": []\n}\n"),
                std::string::npos)
          << state.out;
    } else {
      EXPECT_EQ(state.out, "") << c.name;
      EXPECT_EQ(state.err, c.err) << c.name;
      EXPECT_EQ(state.status, 1) << c.name;
    }
  }
  // No install directory at all: nothing is installed there.
  const ProgramRun missing = Check({"--state", "--installed", "nowhere"});
  EXPECT_EQ(missing.status, 0);
  EXPECT_NE(missing.out.find("\"install_dir_exists\": false,"), std::string::npos) << missing.out;
  const ProgramRun list = Check({"--installed", "nowhere"});
  // Status 2 sets a directory that can't be opened apart from a record that is missing or
  // unusable, which gives 1.
  EXPECT_EQ(list.status, 2);
  EXPECT_EQ(list.err, "checkmedium: nowhere: No such file or directory\n");
}

TEST_F(RecordQueries, ARecordOthersMayWriteIsNotTrusted) {
  // The record itself stays valid; only the mode of its directory changes. Whoever may write to a
  // directory can replace the files in it, so the file's own mode would not be enough to go by.
  ASSERT_EQ(::chmod(Own().c_str(), 0777), 0);
  const ProgramRun run = Check({"--installed", "install"});
  EXPECT_EQ(run.err, "checkmedium: " + Own() + ": not trusted: writable by others\n");
  EXPECT_EQ(run.status, 1);
}

}  // namespace
