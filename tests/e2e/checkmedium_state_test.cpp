// checkmedium --state against install trees of a medium made by mkmedium:
// nothing installed, no install directory, everything the installer loads,
// and that tree with a path removed, changed or retargeted; the selection
// file marks what a run would take; a damaged medium or an unknown title
// gives no state at all.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::Diff;
using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// The paths cover each kind a report has to tell apart: a directory (tools), plain files, a
// symbolic link (tools/current), and a package that lists its own directory after a file in it
// (Maps). Base tools defaults to all and Data to none, so both values of the default flag turn up.
// The tests match titles, volumes and path order literally, so a change here has to be carried
// through to their expected texts.
const char kManifest[] =
    "title State\n"
    "module Base tools [all]\n"
    "  required \"Tools directory\" 02: tools\n"
    "  optional \"Editor\" 02: tools/edit tools/edit.hlp\n"
    "  optional \"Viewer\" 03: tools/view\n"
    "  optional \"Links\" 02: tools/current\n"
    "module Data [none]\n"
    "  optional \"Maps\" 03: data/maps.dat data\n"
    "  optional \"Coast\" 03: data/coast.dat\n";

// What checkmedium warns of on this medium: removing "Maps" takes the
// directory data, and "Coast" with it.
const std::string kMediumWarning =
    "medium/01.toc:11: warning: removing package 'Maps' of module 'Data' removes its directory "
    "data with everything below it, data/coast.dat of package 'Coast' of module 'Data' "
    "included\n";

// The report of a tree without any of the medium's paths, each package
// marked as a run with the defaults takes it.
std::string NothingInstalled(const std::string& medium, const std::string& install,
                             bool exists) {
  // Numbers count within a module and 0 goes to required software, so Data, which has none, starts
  // at 1 with Maps. The absent paths keep the manifest's order, data/maps.dat before data. Callers
  // compare the whole output, so blanks and commas count, and both directories go in unescaped and
  // must hold nothing that JSON would escape.
  return "{\n"
         "  \"medium\": \"" + medium + "\",\n"
         "  \"install_dir\": \"" + install + "\",\n"
         "  \"install_dir_exists\": " + (exists ? "true" : "false") + ",\n"
         "  \"interrupted_load\": false,\n"
         "  \"packages\": [\n"
         "    {\n"
         "      \"module\": \"Base tools\", \"module_number\": \"01\",\n"
         "      \"package\": \"Tools directory\", \"number\": 0,\n"
         "      \"required\": true, \"default\": true, \"selected\": true, \"removal\": false,\n"
         "      \"state\": \"absent\",\n"
         "      \"paths\": 1,\n"
         "      \"absent\": [\"tools\"],\n"
         "      \"different\": []\n"
         "    },\n"
         "    {\n"
         "      \"module\": \"Base tools\", \"module_number\": \"01\",\n"
         "      \"package\": \"Editor\", \"number\": 1,\n"
         "      \"required\": false, \"default\": true, \"selected\": true, \"removal\": false,\n"
         "      \"state\": \"absent\",\n"
         "      \"paths\": 2,\n"
         "      \"absent\": [\"tools/edit\", \"tools/edit.hlp\"],\n"
         "      \"different\": []\n"
         "    },\n"
         "    {\n"
         "      \"module\": \"Base tools\", \"module_number\": \"01\",\n"
         "      \"package\": \"Viewer\", \"number\": 2,\n"
         "      \"required\": false, \"default\": true, \"selected\": true, \"removal\": false,\n"
         "      \"state\": \"absent\",\n"
         "      \"paths\": 1,\n"
         "      \"absent\": [\"tools/view\"],\n"
         "      \"different\": []\n"
         "    },\n"
         "    {\n"
         "      \"module\": \"Base tools\", \"module_number\": \"01\",\n"
         "      \"package\": \"Links\", \"number\": 3,\n"
         "      \"required\": false, \"default\": true, \"selected\": true, \"removal\": false,\n"
         "      \"state\": \"absent\",\n"
         "      \"paths\": 1,\n"
         "      \"absent\": [\"tools/current\"],\n"
         "      \"different\": []\n"
         "    },\n"
         "    {\n"
         "      \"module\": \"Data\", \"module_number\": \"02\",\n"
         "      \"package\": \"Maps\", \"number\": 1,\n"
         "      \"required\": false, \"default\": false, \"selected\": false, \"removal\": false,\n"
         "      \"state\": \"absent\",\n"
         "      \"paths\": 2,\n"
         "      \"absent\": [\"data/maps.dat\", \"data\"],\n"
         "      \"different\": []\n"
         "    },\n"
         "    {\n"
         "      \"module\": \"Data\", \"module_number\": \"02\",\n"
         "      \"package\": \"Coast\", \"number\": 2,\n"
         "      \"required\": false, \"default\": false, \"selected\": false, \"removal\": false,\n"
         "      \"state\": \"absent\",\n"
         "      \"paths\": 1,\n"
         "      \"absent\": [\"data/coast.dat\"],\n"
         "      \"different\": []\n"
         "    }\n"
         "  ]\n"
         "}\n";
}

// Each test gets its own scratch directory with a medium already made. A test that needs an
// installed tree calls LoadEverything("loaded") first, then FreshCopy, changes the copy inst and
// asks StateOf about it; loaded itself stays untouched as the reference.
class State : public ::testing::Test {
 protected:
  // The order matters: files and modes come first, the times are set once nothing writes to the
  // files any more, and only then does mkmedium read the tree. A failed assertion here keeps the
  // test body from running.
  void SetUp() override {
    dir.Write("staging/tools/edit", "edit\n");
    dir.Write("staging/tools/edit.hlp", "help\n");
    dir.Write("staging/tools/view", "view\n");
    // The target is relative to the link's own directory, so the link leads to the edit beside it
    // in staging and in every tree loaded from the medium.
    ASSERT_EQ(::symlink("edit", (dir / "staging/tools/current").c_str()), 0);
    dir.Write("staging/data/maps.dat", "maps\n");
    dir.Write("staging/data/coast.dat", "coast\n");
    // Set outright, so that the mode does not depend on the umask; the test that changes
    // tools/view to 0700 needs a different mode to start from.
    for (const char* file : {"tools/edit", "tools/view"})
      ASSERT_EQ(::chmod((dir / "staging/" + file).c_str(), 0755), 0);
    // Long past, so that any change made by a test gives a time of its own.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    // AT_SYMLINK_NOFOLLOW gives tools/current a time of its own; without it the call would set
    // tools/edit again and leave the link with the time of its making. The directories are left
    // out, as their times do not count in a report.
    for (const char* path : {"tools/edit", "tools/edit.hlp", "tools/view", "tools/current",
                             "data/maps.dat", "data/coast.dat"})
      ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "staging/" + path).c_str(), past,
                            AT_SYMLINK_NOFOLLOW),
                0);
    // The manifest, the staging tree and the medium lie side by side in the scratch directory,
    // which is where mkmedium runs, so its arguments can be relative.
    dir.Write("m.manifest", kManifest);
    ProgramCall make;
    make.program = MKMEDIUM_BINARY;
    make.arguments = {"m.manifest", "staging", "medium"};
    make.directory = dir.path();
    const ProgramRun made = RunProgram(make);
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // checkmedium --state on the medium and `install`, from the scratch
  // directory.
  ProgramRun StateOf(const std::string& install, const std::vector<std::string>& more = {},
                     const std::string& input = "") {
    // Further options go between --state and the medium, as in: --state --selection choice medium
    // --installed inst.
    ProgramCall call;
    call.program = CHECKMEDIUM_BINARY;
    call.arguments = {"--state"};
    call.arguments.insert(call.arguments.end(), more.begin(), more.end());
    // The medium is named relatively, which is why kMediumWarning begins with medium/01.toc, while
    // the report itself gives absolute paths.
    call.arguments.insert(call.arguments.end(), {"medium", "--installed", install});
    call.directory = dir.path();
    // Needed only when an option makes checkmedium read its standard input, as --selection=- does.
    call.input = input;
    return RunProgram(call);
  }

  // Loads every package of both modules into `install` with the installer.
  void LoadEverything(const std::string& install) {
    // No program is set here: the call's default is the installer.
    ProgramCall call;
    call.arguments = {"-load"};
    call.directory = dir.path();
    // One answer a line, so their order has to follow the installer's questions: the medium, the
    // install directory, y, an empty line, all, and two more empty lines. The word all is needed
    // because Data defaults to none, which would leave out Maps and Coast.
    call.input = dir / "medium" + "\n" + dir / install + "\ny\n\nall\n\n\n";
    const ProgramRun run = RunProgram(call);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }

  // Copies the loaded tree to a fresh `inst`, links and modes kept.
  void FreshCopy() {
    // An inst left from an earlier case has to go first: cp would copy into an existing directory
    // and make inst/loaded instead of replacing the tree.
    std::filesystem::remove_all(dir / "inst");
    ProgramCall copy;
    copy.program = "/bin/cp";
    // The option -a keeps times as well. Without that each copied file would report a modification
    // time that differs.
    copy.arguments = {"-a", "loaded", "inst"};
    copy.directory = dir.path();
    ASSERT_EQ(RunProgram(copy).status, 0);
  }

  ScratchDir dir;
};

// The element of package `title` in `json`, from its opening brace to its
// closing one.
std::string Element(const std::string& json, const std::string& title) {
  // The search includes the key and both quotes, so it hits neither a module's title nor a longer
  // package title that begins the same way.
  const std::size_t at = json.find("\"package\": \"" + title + "\"");
  if (at == std::string::npos) return "";
  const std::size_t open = json.rfind("    {\n", at);
  // The search goes back to the brace that opens the element and forward to the one that closes
  // it. The closing text, a newline, four blanks and a brace, is 6 characters long, so adding 6
  // keeps the brace and leaves out a comma after it.
  return json.substr(open, json.find("\n    }", at) + 6 - open);
}

// Both runs must give the same report but for the directory's name and the flag that tells whether
// it exists: a missing install directory is an answer, not an error.
TEST_F(State, NothingInstalledAndNoInstallDirectory) {
  dir.MakeDir("empty");
  const ProgramRun fresh = StateOf("empty");
  // The medium draws a warning, yet the status stays 0: a warning alone does not withhold the
  // state.
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  // The medium's findings go to standard error.
  EXPECT_EQ(fresh.err, kMediumWarning);
  // The expected directories are absolute, although the command line named both relatively.
  const std::string expected = NothingInstalled(dir / "medium", dir / "empty", true);
  EXPECT_EQ(fresh.out, expected) << Diff(expected, fresh.out);

  // Given as written, relative and with a trailing slash; reported
  // absolute.
  const ProgramRun missing = StateOf("nowhere/");
  EXPECT_EQ(missing.status, 0) << missing.err;
  EXPECT_EQ(missing.out, NothingInstalled(dir / "medium", dir / "nowhere", false))
      << Diff(NothingInstalled(dir / "medium", dir / "nowhere", false), missing.out);
  // Asking for the state must not create the directory asked about.
  EXPECT_FALSE(dir.Exists("nowhere"));
}

// The report on the untouched tree serves twice: it has to show every package installed, and its
// elements are then what the unaffected packages are compared with after each change. That works
// across two trees because the install directory is named outside the package elements.
TEST_F(State, WhatTheInstallerLoadedAndWhatChangedSince) {
  LoadEverything("loaded");
  const ProgramRun loaded = StateOf("loaded");
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  for (const char* title : {"Tools directory", "Editor", "Viewer", "Links", "Maps", "Coast"}) {
    const std::string element = Element(loaded.out, title);
    // The closing quote, comma and newline belong to the match, so that only the exact state
    // passes.
    EXPECT_NE(element.find("\"state\": \"installed\",\n"), std::string::npos) << element;
    // The two lists stand on neighbouring lines, so one search shows that both are empty.
    EXPECT_NE(element.find("\"absent\": [],\n      \"different\": []\n"), std::string::npos)
        << element;
  }

  // One change to a copy of the loaded tree, and what the package it
  // touches then says; the other packages stay installed.
  const struct {
    const char* what;
    // A plain function pointer: the functions in the table can capture nothing, so they get the
    // scratch directory as their argument.
    void (*change)(const ScratchDir&);
    const char* package;
    const char* state;
    // This list and the next are JSON text exactly as printed, so an additional path or an
    // additional difference makes the case fail.
    const char* absent;
    const char* different;
  } cases[] = {
      {"a file removed",
       [](const ScratchDir& d) { std::filesystem::remove(d / "inst/tools/edit.hlp"); }, "Editor",
       "partial", "[\"tools/edit.hlp\"]", "[]"},
      {"the whole package removed, its link's target with it",
       [](const ScratchDir& d) {
         // Both of the Editor's paths go, which makes it absent, where the case above removed one
         // of two and got partial. The link tools/current now leads nowhere, yet Links has to stay
         // installed, since the link itself is still as loaded.
         std::filesystem::remove(d / "inst/tools/edit.hlp");
         std::filesystem::remove(d / "inst/tools/edit");
       },
       "Editor", "absent", "[\"tools/edit\", \"tools/edit.hlp\"]", "[]"},
      {"contents changed, same size",
       [](const ScratchDir& d) { d.Write("inst/data/maps.dat", "MAPS\n"); }, "Maps",
       "different", "[]",
       "[{\"path\": \"data/maps.dat\", \"differs\": [\"content\", \"modification time\"]}]"},
      {"contents and size changed",
       [](const ScratchDir& d) { d.Write("inst/data/coast.dat", "coast line\n"); }, "Coast",
       "different", "[]",
       "[{\"path\": \"data/coast.dat\", \"differs\": [\"content\", \"modification time\", "
       "\"size\"]}]"},
      {"mode changed",
       [](const ScratchDir& d) { ::chmod((d / "inst/tools/view").c_str(), 0700); }, "Viewer",
       "different", "[]", "[{\"path\": \"tools/view\", \"differs\": [\"mode\"]}]"},
      {"link retargeted",
       [](const ScratchDir& d) {
         // symlink fails on a name that exists, so the old link is removed first. The new one
         // carries the current time, which is why the modification time is listed beside the link
         // target.
         std::filesystem::remove(d / "inst/tools/current");
         ::symlink("view", (d / "inst/tools/current").c_str());
       },
       "Links", "different", "[]",
       "[{\"path\": \"tools/current\", \"differs\": [\"modification time\", \"link target\"]}]"},
      {"modification time changed",
       [](const ScratchDir& d) {
         // UTIME_OMIT leaves the access time alone. The modification time only has to be another
         // than the 1000000000 given in SetUp; contents, size and mode stay, so it is the one
         // difference reported.
         const timespec times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
         ::utimensat(AT_FDCWD, (d / "inst/tools/view").c_str(), times, 0);
       },
       "Viewer", "different", "[]",
       "[{\"path\": \"tools/view\", \"differs\": [\"modification time\"]}]"},
      {"a link's own modification time changed",
       [](const ScratchDir& d) {
         // Without AT_SYMLINK_NOFOLLOW this would change the time of tools/edit, and the Editor
         // would differ instead of Links.
         const timespec times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
         ::utimensat(AT_FDCWD, (d / "inst/tools/current").c_str(), times, AT_SYMLINK_NOFOLLOW);
       },
       "Links", "different", "[]",
       "[{\"path\": \"tools/current\", \"differs\": [\"modification time\"]}]"},
      {"a directory where a file belongs",
       [](const ScratchDir& d) {
         // Only the kind is expected, although the new directory also has a newer time: once the
         // kind differs, the other properties are not listed.
         std::filesystem::remove(d / "inst/tools/view");
         d.MakeDir("inst/tools/view");
       },
       "Viewer", "different", "[]", "[{\"path\": \"tools/view\", \"differs\": [\"kind\"]}]"},
  };
  // Every case starts from a new copy, so that the changes do not add up and each can be judged
  // alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshCopy();
    c.change(dir);
    const ProgramRun run = StateOf("inst");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string element = Element(run.out, c.package);
    // A title that is not in the report gives an empty element, in which this search finds
    // nothing, so the case fails and does not pass unnoticed.
    EXPECT_NE(element.find(std::string("\"state\": \"") + c.state + "\",\n"), std::string::npos)
        << element;
    // Matching both lists at once also catches a path reported in the wrong one, such as a changed
    // file counted as absent.
    EXPECT_NE(element.find(std::string("\"absent\": ") + c.absent + ",\n      \"different\": " +
                           c.different + "\n"),
              std::string::npos)
        << element;
    // Everything else as loaded; the link to a removed target is still
    // installed.
    for (const char* title : {"Tools directory", "Editor", "Viewer", "Links", "Maps", "Coast"}) {
      // One side is made a string so that the texts are compared; two plain character pointers
      // would compare their addresses.
      if (title == std::string(c.package)) continue;
      // The whole element is compared, with its flags and path count, not just the state.
      EXPECT_EQ(Element(run.out, title), Element(loaded.out, title)) << title;
    }
  }
}

// Owner and group count when checkmedium runs as root, as a root load sets
// them; a directory's time never counts, since loading or removing another
// package changes it.
TEST_F(State, OwnerAndGroupCountAndADirectorysTimeDoesNot) {
  // The reference tree is kept beside the copy because its report is needed again below.
  LoadEverything("loaded");
  FreshCopy();
  // Any time other than the loaded one will do, and UTIME_OMIT leaves the access time alone. Both
  // directories that packages name are changed: tools, the only path of its package, and data,
  // which Maps lists beside a file.
  const timespec times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "inst/tools").c_str(), times, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "inst/data").c_str(), times, 0), 0);
  const ProgramRun touched = StateOf("inst");
  ASSERT_EQ(touched.status, 0) << touched.err;
  // Equal elements show that the changed time left no trace at all, neither in the state nor in
  // the list of differences.
  EXPECT_EQ(Element(touched.out, "Tools directory"),
            Element(StateOf("loaded").out, "Tools directory"));
  EXPECT_NE(Element(touched.out, "Maps").find("\"state\": \"installed\""), std::string::npos);

  // The directory part above has run for every user by now; what follows changes owners and needs
  // root.
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives files away";
  // An id of -1 leaves that half as it is, so here only the owner changes and on the next line
  // only the group. The numbers need no account on the system.
  ASSERT_EQ(::lchown((dir / "inst/tools/edit").c_str(), 4242, -1), 0);
  ASSERT_EQ(::lchown((dir / "inst/tools/view").c_str(), -1, 4343), 0);
  // lchown changes the link itself. Following it would give tools/edit a new group too, and the
  // Editor's exact list of differences below would no longer match.
  ASSERT_EQ(::lchown((dir / "inst/tools/current").c_str(), 4242, 4343), 0);
  // A directory's owner does count, unlike its time.
  ASSERT_EQ(::lchown((dir / "inst/tools").c_str(), 4242, -1), 0);
  const ProgramRun run = StateOf("inst");
  ASSERT_EQ(run.status, 0) << run.err;
  // The match runs to the end of the list, so it also shows that the group, which was left alone,
  // is not reported.
  EXPECT_NE(Element(run.out, "Editor")
                .find("\"different\": [{\"path\": \"tools/edit\", \"differs\": [\"owner\"]}]"),
            std::string::npos)
      << run.out;
  EXPECT_NE(Element(run.out, "Viewer")
                .find("\"different\": [{\"path\": \"tools/view\", \"differs\": [\"group\"]}]"),
            std::string::npos)
      << run.out;
  EXPECT_NE(Element(run.out, "Links")
                .find("\"different\": [{\"path\": \"tools/current\", \"differs\": "
                      "[\"owner\", \"group\"]}]"),
            std::string::npos)
      << run.out;
  EXPECT_NE(Element(run.out, "Tools directory")
                .find("\"different\": [{\"path\": \"tools\", \"differs\": [\"owner\"]}]"),
            std::string::npos)
      << run.out;

  // As an ordinary user, whose load would have made every path its own,
  // owners are not compared.
  ProgramCall call;
  // setpriv gives up root's user, group and further groups before it starts checkmedium, so the
  // same tree is seen by an ordinary user.
  call.program = "/usr/bin/setpriv";
  call.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", CHECKMEDIUM_BINARY,
                    "--state", "medium", "--installed", "inst"};
  call.directory = dir.path();
  // That user has to be able to enter the scratch directory, hence the 0755. Where setpriv is
  // missing or the mode cannot be set, only this last part is left out.
  if (::access(call.program.c_str(), X_OK) != 0 || ::chmod(dir.path().c_str(), 0755) != 0)
    return;
  const ProgramRun user = RunProgram(call);
  ASSERT_EQ(user.status, 0) << user.err;
  // These four hold the paths given away above. They differed for root, and now have to count as
  // installed.
  for (const char* title : {"Tools directory", "Editor", "Viewer", "Links"})
    EXPECT_NE(Element(user.out, title).find("\"state\": \"installed\""), std::string::npos)
        << Element(user.out, title);
}

TEST_F(State, SelectionMarksWhatARunTakes) {
  dir.MakeDir("inst");
  // A line names a module and a package, or a word such as none, with a tab between them. Comments
  // and empty lines are skipped, and the modules need not come in the medium's order: Data stands
  // first here.
  dir.Write("choice",
            "# the maps, and none of the base tools\n"
            "\n"
            "Data\tMaps\n"
            "Base tools\tnone\n");
  const ProgramRun run = StateOf("inst", {"--selection", "choice"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The flag is looked up within the package's own element, since the same text appears in others.
  const auto selected = [&](const char* title) {
    const std::string element = Element(run.out, title);
    return element.find("\"selected\": true") != std::string::npos;
  };
  EXPECT_TRUE(selected("Maps"));
  EXPECT_FALSE(selected("Coast"));
  // The word none drops the whole module, the required Tools directory included.
  for (const char* title : {"Tools directory", "Editor", "Viewer", "Links"})
    EXPECT_FALSE(selected(title)) << title;
  // The defaults stay as they are.
  EXPECT_NE(Element(run.out, "Editor").find("\"default\": true"), std::string::npos);

  // From standard input, naming one optional package of the module: the
  // required software comes with it.
  const ProgramRun piped = StateOf("inst", {"--selection=-"}, "Base tools\tViewer\n");
  ASSERT_EQ(piped.status, 0) << piped.err;
  const std::string viewer = Element(piped.out, "Viewer");
  EXPECT_NE(viewer.find("\"selected\": true"), std::string::npos) << viewer;
  EXPECT_NE(Element(piped.out, "Tools directory").find("\"selected\": true"), std::string::npos);
  // The Editor is on by default, but naming only Viewer replaces the module's default and does not
  // add to it.
  EXPECT_NE(Element(piped.out, "Editor").find("\"selected\": false"), std::string::npos);
}

// What a removal with the selection deletes: only what the file names,
// never required software; a module it does not name loses nothing.
TEST_F(State, RemovalMarksOnlyWhatTheSelectionNames) {
  dir.MakeDir("inst");
  // The word all gives three packages, not four, because Tools directory is required. The word
  // default stands for the module's own default: all for Base tools, so the same three, and none
  // for Data, so nothing.
  const struct {
    const char* selection;
    // In the order of the titles in the loop below, as the two lists are compared element by
    // element.
    std::vector<std::string> removed;
  } cases[] = {
      {"Base tools\tViewer\n", {"Viewer"}},
      {"Data\tCoast\n", {"Coast"}},
      {"Base tools\tall\n", {"Editor", "Viewer", "Links"}},
      {"Base tools\tdefault\nData\tnone\n", {"Editor", "Viewer", "Links"}},
      {"Data\tdefault\n", {}},
      {"# nothing\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    // The file is replaced for each case, so no line of an earlier selection remains.
    dir.Write("choice", c.selection);
    const ProgramRun run = StateOf("inst", {"--selection", "choice"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Tools directory is among the titles although no case expects it: a mark on required software
    // would show up here as a surplus entry.
    std::vector<std::string> removed;
    for (const char* title : {"Tools directory", "Editor", "Viewer", "Links", "Maps", "Coast"})
      if (Element(run.out, title).find("\"removal\": true") != std::string::npos)
        removed.push_back(title);
    EXPECT_EQ(removed, c.removed);
  }
  // Without a selection, there is no removal.
  EXPECT_EQ(StateOf("inst").out.find("\"removal\": true"), std::string::npos);
}

TEST_F(State, NoStateForAnUnknownTitleOrADamagedMedium) {
  dir.MakeDir("inst");
  dir.Write("choice", "Data\tMaps\nData\tCharts\n");
  const ProgramRun unknown = StateOf("inst", {"--selection", "choice"});
  EXPECT_EQ(unknown.status, 1);
  // One bad line withholds the whole report, even though the other line names a package of the
  // medium.
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("choice:2: "), std::string::npos) << unknown.err;
  EXPECT_NE(unknown.err.find("Charts"), std::string::npos) << unknown.err;

  const ProgramRun unreadable = StateOf("inst", {"--selection", "no-such-file"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.out, "");
  // The whole of standard error is compared: a selection file that cannot be read gives this one
  // line, without the warning about the medium.
  EXPECT_EQ(unreadable.err, "checkmedium: no-such-file: No such file or directory\n");

  // Keys to trust, and a medium that is not signed.
  if (::access("/usr/bin/gpgv", X_OK) == 0 || ::access("/bin/gpgv", X_OK) == 0) {
    // mkmedium was not asked to sign, so the medium has no 00.sig. With --keyring that alone has
    // to withhold the state.
    dir.Write("keys/trusted.gpg", "");
    const ProgramRun unsigned_medium = StateOf("inst", {"--keyring", "keys"});
    EXPECT_EQ(unsigned_medium.status, 1);
    EXPECT_EQ(unsigned_medium.out, "");
    // The medium's warning still comes first; the wording after "missing" is left open.
    EXPECT_TRUE(unsigned_medium.err.starts_with(kMediumWarning + "medium/00.sig: missing"))
        << unsigned_medium.err;
  }

  // A byte of an archive changed: the checksum list no longer matches.
  std::string archive = dir.Read("medium/03.tar");
  // Flipping the lowest bit is sure to change the byte and keeps the archive's length. Offset 600
  // lies behind the first 512-byte header of the tar file.
  archive[600] = static_cast<char>(archive[600] ^ 1);
  dir.Write("medium/03.tar", archive);
  const ProgramRun damaged = StateOf("inst");
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.out, "");
  // The number at the end is the line of the checksum list that names 03.tar. The exact comparison
  // shows that nothing else is reported after the mismatch.
  EXPECT_EQ(damaged.err, kMediumWarning +
                            "medium/03.tar: checksum does not match the medium's list "
                            "medium/00.sum:3\n");
}

// A medium of its own, made by mkmedium from `manifest` and the files
// `files` (path, contents) below a staging tree.
class OwnMedium : public ::testing::Test {
 protected:
  // The run is handed back unchecked, because one test expects mkmedium to refuse. Files written
  // by an earlier call stay in staging.
  ProgramRun Make(const std::string& manifest,
                  const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, contents] : files) dir.Write("staging/" + path, contents);
    dir.Write("m.manifest", manifest);
    ProgramCall make;
    make.program = MKMEDIUM_BINARY;
    make.arguments = {"m.manifest", "staging", "medium"};
    make.directory = dir.path();
    return RunProgram(make);
  }

  // The arguments are passed as they are, without --state, so a test can ask for the plain check
  // too. Relative paths start at the scratch directory.
  ProgramRun Check(const std::vector<std::string>& arguments) {
    ProgramCall call;
    call.program = CHECKMEDIUM_BINARY;
    call.arguments = arguments;
    call.directory = dir.path();
    return RunProgram(call);
  }

  ScratchDir dir;
};

// A path that two packages name belongs to both: each counts it, whether
// it is there or not.
TEST_F(OwnMedium, APathTwoPackagesNameCountsForBoth) {
  // Both packages name tools/edit, and only Bundle names tools/view: the tree gets two files,
  // while the packages count 1 and 2 paths.
  const ProgramRun made = Make(
      "title Shared\n"
      "module Base [all]\n"
      "  optional \"Editor\" 02: tools/edit\n"
      "  optional \"Bundle\" 02: tools/edit tools/view\n",
      {{"tools/edit", "edit\n"}, {"tools/view", "view\n"}});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramCall load;
  // The directories come as options here, so no answers are fed to the installer. The module
  // defaults to all, which loads both packages.
  load.arguments = {"-load", "--medium", dir / "medium", "--install-dir", dir / "inst"};
  load.directory = dir.path();
  ASSERT_EQ(RunProgram(load).status, 0);

  const ProgramRun loaded = Check({"--state", "medium", "--installed", "inst"});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  const std::string editor = Element(loaded.out, "Editor");
  EXPECT_NE(editor.find("\"state\": \"installed\",\n      \"paths\": 1,"), std::string::npos)
      << editor;
  const std::string bundle = Element(loaded.out, "Bundle");
  EXPECT_NE(bundle.find("\"state\": \"installed\",\n      \"paths\": 2,"), std::string::npos)
      << bundle;

  // One file goes and two packages change: the Editor loses 1 path of 1 and is absent, Bundle
  // loses 1 of 2 and is partial.
  std::filesystem::remove(dir / "inst/tools/edit");
  const ProgramRun gone = Check({"--state", "medium", "--installed", "inst"});
  ASSERT_EQ(gone.status, 0) << gone.err;
  EXPECT_NE(Element(gone.out, "Editor").find("\"state\": \"absent\",\n      \"paths\": 1,\n      "
                                             "\"absent\": [\"tools/edit\"]"),
            std::string::npos)
      << gone.out;
  EXPECT_NE(Element(gone.out, "Bundle").find("\"state\": \"partial\",\n      \"paths\": 2,\n      "
                                             "\"absent\": [\"tools/edit\"]"),
            std::string::npos)
      << gone.out;
}

// Names that are not UTF-8 come out without loss, and never as the same
// string as a UTF-8 name: c\xffd and c\xc3\xbfd (cÿd) stay two.
TEST_F(OwnMedium, NamesThatAreNotUtf8KeepEveryByte) {
  // The literals are split before the d because d is a hexadecimal digit: written in one piece,
  // the escape would take it in as part of the number.
  const ProgramRun made = Make(
      "title Bytes\n"
      "module Base [all]\n"
      "  optional \"Latin\" 02: c\xff" "d\n"
      "  optional \"Unicode\" 02: c\xc3\xbf" "d\n",
      {{"c\xff" "d", "1\n"}, {"c\xc3\xbf" "d", "2\n"}});
  ASSERT_EQ(made.status, 0) << made.err;
  // Nothing is installed, so each name has to appear in its package's absent list, which is where
  // its spelling can be checked.
  const ProgramRun run = Check({"--state", "medium", "--installed", "nowhere"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The stray byte ff is written as the lone surrogate dcff, that is dc00 + ff. Valid UTF-8 never
  // encodes a surrogate, so no proper name can come out the same.
  EXPECT_NE(Element(run.out, "Latin").find("\"absent\": [\"c\\udcffd\"]"), std::string::npos)
      << run.out;
  // The valid name is printed as its own UTF-8 bytes, not as an escape.
  EXPECT_NE(Element(run.out, "Unicode").find("\"absent\": [\"c\xc3\xbf" "d\"]"),
            std::string::npos)
      << run.out;
}

// A module title with a tab: a selection file could never name it.
// mkmedium refuses it; checkmedium names it on a medium made otherwise.
TEST_F(OwnMedium, AModuleTitleWithATabIsRefusedAndNamed) {
  // A tab separates module and package in a selection file, so a title that holds one would be cut
  // in two.
  const std::string manifest =
      "title Tabs\n"
      "module Base\ttools [all]\n"
      "  optional \"Editor\" 02: tools/edit\n";
  const ProgramRun refused = Make(manifest, {{"tools/edit", "edit\n"}});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("m.manifest:2: the module title 'Base\ttools' holds a tab"),
            std::string::npos)
      << refused.err;
  // The refusal must leave no medium behind, not even an empty directory.
  EXPECT_FALSE(dir.Exists("medium"));

  // The same medium with a blank, its table of contents given the tab
  // afterwards and its checksum list mended.
  dir.Write("m.manifest", "title Tabs\nmodule Base tools [all]\n  optional \"Editor\" 02: "
                          "tools/edit\n");
  // The staging tree from the refused call is still there, so replacing the manifest is enough.
  ProgramCall make;
  make.program = MKMEDIUM_BINARY;
  make.arguments = {"m.manifest", "staging", "medium"};
  make.directory = dir.path();
  ASSERT_EQ(RunProgram(make).status, 0);
  ProgramCall edit;
  edit.program = "/bin/sh";
  // sed gets a real tab, put in by the C++ literal. The new sum then replaces the old one on the
  // line of 01.toc in 00.sum; without that the check would report a checksum mismatch as well. The
  // script's double quotes let the shell fill in $sum, while the escaped dollar reaches sed as the
  // end of the line.
  edit.arguments = {"-c",
                    "cd medium && sed -i 's/Base tools/Base\ttools/' 01.toc && "
                    "sum=$(sha256sum 01.toc | cut -d' ' -f1) && "
                    "sed -i \"s/^[0-9a-f]*  01.toc\\$/$sum  01.toc/\" 00.sum"};
  edit.directory = dir.path();
  ASSERT_EQ(RunProgram(edit).status, 0);
  const ProgramRun check = Check({"medium"});
  EXPECT_EQ(check.status, 1) << check.out << check.err;
  // Without --state the findings go to standard output; with it, below, they go to standard error
  // and standard output stays empty.
  EXPECT_NE(check.out.find("medium/01.toc:2: the title of module 01 holds a tab"),
            std::string::npos)
      << check.out;
  // This shows that the list was mended properly and the title is what the check fails on.
  EXPECT_EQ(check.out.find("checksum"), std::string::npos) << check.out;
  const ProgramRun state = Check({"--state", "medium", "--installed", "nowhere"});
  EXPECT_EQ(state.status, 1);
  EXPECT_EQ(state.out, "");
  EXPECT_NE(state.err.find("medium/01.toc:2: the title of module 01 holds a tab"),
            std::string::npos)
      << state.err;
}

}  // namespace
