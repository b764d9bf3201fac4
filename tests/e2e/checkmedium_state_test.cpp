// checkmedium --state against install trees of a medium made by mkmedium:
// nothing installed, no install directory, everything the installer loads,
// and that tree with a path removed, changed or retargeted; the selection
// file marks what a run would take; a damaged medium or an unknown title
// gives no state at all.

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
  return "{\n"
         "  \"medium\": \"" + medium + "\",\n"
         "  \"install_dir\": \"" + install + "\",\n"
         "  \"install_dir_exists\": " + (exists ? "true" : "false") + ",\n"
         "  \"interrupted_load\": false,\n"
         "  \"packages\": [\n"
         "    {\n"
         "      \"module\": \"Base tools\", \"module_number\": \"01\",\n"
         "      \"package\": \"Tools directory\", \"number\": 0,\n"
         "      \"required\": true, \"default\": true, \"selected\": true,\n"
         "      \"state\": \"absent\",\n"
         "      \"paths\": 1,\n"
         "      \"absent\": [\"tools\"],\n"
         "      \"different\": []\n"
         "    },\n"
         "    {\n"
         "      \"module\": \"Base tools\", \"module_number\": \"01\",\n"
         "      \"package\": \"Editor\", \"number\": 1,\n"
         "      \"required\": false, \"default\": true, \"selected\": true,\n"
         "      \"state\": \"absent\",\n"
         "      \"paths\": 2,\n"
         "      \"absent\": [\"tools/edit\", \"tools/edit.hlp\"],\n"
         "      \"different\": []\n"
         "    },\n"
         "    {\n"
         "      \"module\": \"Base tools\", \"module_number\": \"01\",\n"
         "      \"package\": \"Viewer\", \"number\": 2,\n"
         "      \"required\": false, \"default\": true, \"selected\": true,\n"
         "      \"state\": \"absent\",\n"
         "      \"paths\": 1,\n"
         "      \"absent\": [\"tools/view\"],\n"
         "      \"different\": []\n"
         "    },\n"
         "    {\n"
         "      \"module\": \"Base tools\", \"module_number\": \"01\",\n"
         "      \"package\": \"Links\", \"number\": 3,\n"
         "      \"required\": false, \"default\": true, \"selected\": true,\n"
         "      \"state\": \"absent\",\n"
         "      \"paths\": 1,\n"
         "      \"absent\": [\"tools/current\"],\n"
         "      \"different\": []\n"
         "    },\n"
         "    {\n"
         "      \"module\": \"Data\", \"module_number\": \"02\",\n"
         "      \"package\": \"Maps\", \"number\": 1,\n"
         "      \"required\": false, \"default\": false, \"selected\": false,\n"
         "      \"state\": \"absent\",\n"
         "      \"paths\": 2,\n"
         "      \"absent\": [\"data/maps.dat\", \"data\"],\n"
         "      \"different\": []\n"
         "    },\n"
         "    {\n"
         "      \"module\": \"Data\", \"module_number\": \"02\",\n"
         "      \"package\": \"Coast\", \"number\": 2,\n"
         "      \"required\": false, \"default\": false, \"selected\": false,\n"
         "      \"state\": \"absent\",\n"
         "      \"paths\": 1,\n"
         "      \"absent\": [\"data/coast.dat\"],\n"
         "      \"different\": []\n"
         "    }\n"
         "  ]\n"
         "}\n";
}

class State : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("staging/tools/edit", "edit\n");
    dir.Write("staging/tools/edit.hlp", "help\n");
    dir.Write("staging/tools/view", "view\n");
    ASSERT_EQ(::symlink("edit", (dir / "staging/tools/current").c_str()), 0);
    dir.Write("staging/data/maps.dat", "maps\n");
    dir.Write("staging/data/coast.dat", "coast\n");
    for (const char* file : {"tools/edit", "tools/view"})
      ASSERT_EQ(::chmod((dir / "staging/" + file).c_str(), 0755), 0);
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
    ProgramCall call;
    call.program = CHECKMEDIUM_BINARY;
    call.arguments = {"--state"};
    call.arguments.insert(call.arguments.end(), more.begin(), more.end());
    call.arguments.insert(call.arguments.end(), {"medium", "--installed", install});
    call.directory = dir.path();
    call.input = input;
    return RunProgram(call);
  }

  // Loads every package of both modules into `install` with the installer.
  void LoadEverything(const std::string& install) {
    ProgramCall call;
    call.arguments = {"-load"};
    call.directory = dir.path();
    call.input = dir / "medium" + "\n" + dir / install + "\ny\n\nall\n\n\n";
    const ProgramRun run = RunProgram(call);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }

  // Copies the loaded tree to a fresh `inst`, links and modes kept.
  void FreshCopy() {
    std::filesystem::remove_all(dir / "inst");
    ProgramCall copy;
    copy.program = "/bin/cp";
    copy.arguments = {"-a", "loaded", "inst"};
    copy.directory = dir.path();
    ASSERT_EQ(RunProgram(copy).status, 0);
  }

  ScratchDir dir;
};

// The element of package `title` in `json`, from its opening brace to its
// closing one.
std::string Element(const std::string& json, const std::string& title) {
  const std::size_t at = json.find("\"package\": \"" + title + "\"");
  if (at == std::string::npos) return "";
  const std::size_t open = json.rfind("    {\n", at);
  return json.substr(open, json.find("\n    }", at) + 6 - open);
}

TEST_F(State, NothingInstalledAndNoInstallDirectory) {
  dir.MakeDir("empty");
  const ProgramRun fresh = StateOf("empty");
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  // The medium's findings go to standard error.
  EXPECT_EQ(fresh.err, kMediumWarning);
  const std::string expected = NothingInstalled(dir / "medium", dir / "empty", true);
  EXPECT_EQ(fresh.out, expected) << Diff(expected, fresh.out);

  // Given as written, relative and with a trailing slash; reported
  // absolute.
  const ProgramRun missing = StateOf("nowhere/");
  EXPECT_EQ(missing.status, 0) << missing.err;
  EXPECT_EQ(missing.out, NothingInstalled(dir / "medium", dir / "nowhere", false))
      << Diff(NothingInstalled(dir / "medium", dir / "nowhere", false), missing.out);
  EXPECT_FALSE(dir.Exists("nowhere"));
}

TEST_F(State, WhatTheInstallerLoadedAndWhatChangedSince) {
  LoadEverything("loaded");
  const ProgramRun loaded = StateOf("loaded");
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  for (const char* title : {"Tools directory", "Editor", "Viewer", "Links", "Maps", "Coast"}) {
    const std::string element = Element(loaded.out, title);
    EXPECT_NE(element.find("\"state\": \"installed\",\n"), std::string::npos) << element;
    EXPECT_NE(element.find("\"absent\": [],\n      \"different\": []\n"), std::string::npos)
        << element;
  }

  // One change to a copy of the loaded tree, and what the package it
  // touches then says; the other packages stay installed.
  const struct {
    const char* what;
    void (*change)(const ScratchDir&);
    const char* package;
    const char* state;
    const char* absent;
    const char* different;
  } cases[] = {
      {"a file removed",
       [](const ScratchDir& d) { std::filesystem::remove(d / "inst/tools/edit.hlp"); }, "Editor",
       "partial", "[\"tools/edit.hlp\"]", "[]"},
      {"the whole package removed, its link's target with it",
       [](const ScratchDir& d) {
         std::filesystem::remove(d / "inst/tools/edit.hlp");
         std::filesystem::remove(d / "inst/tools/edit");
       },
       "Editor", "absent", "[\"tools/edit\", \"tools/edit.hlp\"]", "[]"},
      {"contents changed, same size",
       [](const ScratchDir& d) { d.Write("inst/data/maps.dat", "MAPS\n"); }, "Maps",
       "different", "[]", "[{\"path\": \"data/maps.dat\", \"differs\": [\"content\"]}]"},
      {"contents and size changed",
       [](const ScratchDir& d) { d.Write("inst/data/coast.dat", "coast line\n"); }, "Coast",
       "different", "[]",
       "[{\"path\": \"data/coast.dat\", \"differs\": [\"content\", \"size\"]}]"},
      {"mode changed",
       [](const ScratchDir& d) { ::chmod((d / "inst/tools/view").c_str(), 0700); }, "Viewer",
       "different", "[]", "[{\"path\": \"tools/view\", \"differs\": [\"mode\"]}]"},
      {"link retargeted",
       [](const ScratchDir& d) {
         std::filesystem::remove(d / "inst/tools/current");
         ::symlink("view", (d / "inst/tools/current").c_str());
       },
       "Links", "different", "[]",
       "[{\"path\": \"tools/current\", \"differs\": [\"link target\"]}]"},
      {"a directory where a file belongs",
       [](const ScratchDir& d) {
         std::filesystem::remove(d / "inst/tools/view");
         d.MakeDir("inst/tools/view");
       },
       "Viewer", "different", "[]", "[{\"path\": \"tools/view\", \"differs\": [\"kind\"]}]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshCopy();
    c.change(dir);
    const ProgramRun run = StateOf("inst");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string element = Element(run.out, c.package);
    EXPECT_NE(element.find(std::string("\"state\": \"") + c.state + "\",\n"), std::string::npos)
        << element;
    EXPECT_NE(element.find(std::string("\"absent\": ") + c.absent + ",\n      \"different\": " +
                           c.different + "\n"),
              std::string::npos)
        << element;
    // Everything else as loaded; the link to a removed target is still
    // installed.
    for (const char* title : {"Tools directory", "Editor", "Viewer", "Links", "Maps", "Coast"}) {
      if (title == std::string(c.package)) continue;
      EXPECT_EQ(Element(run.out, title), Element(loaded.out, title)) << title;
    }
  }
}

TEST_F(State, SelectionMarksWhatARunTakes) {
  dir.MakeDir("inst");
  dir.Write("choice",
            "# the maps, and none of the base tools\n"
            "\n"
            "Data\tMaps\n"
            "Base tools\tnone\n");
  const ProgramRun run = StateOf("inst", {"--selection", "choice"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto selected = [&](const char* title) {
    const std::string element = Element(run.out, title);
    return element.find("\"selected\": true") != std::string::npos;
  };
  EXPECT_TRUE(selected("Maps"));
  EXPECT_FALSE(selected("Coast"));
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
  EXPECT_NE(Element(piped.out, "Editor").find("\"selected\": false"), std::string::npos);
}

TEST_F(State, NoStateForAnUnknownTitleOrADamagedMedium) {
  dir.MakeDir("inst");
  dir.Write("choice", "Data\tMaps\nData\tCharts\n");
  const ProgramRun unknown = StateOf("inst", {"--selection", "choice"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("choice:2: "), std::string::npos) << unknown.err;
  EXPECT_NE(unknown.err.find("Charts"), std::string::npos) << unknown.err;

  const ProgramRun unreadable = StateOf("inst", {"--selection", "no-such-file"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.out, "");
  EXPECT_EQ(unreadable.err, "checkmedium: no-such-file: No such file or directory\n");

  // Keys to trust, and a medium that is not signed.
  if (::access("/usr/bin/gpgv", X_OK) == 0 || ::access("/bin/gpgv", X_OK) == 0) {
    dir.Write("keys/trusted.gpg", "");
    const ProgramRun unsigned_medium = StateOf("inst", {"--keyring", "keys"});
    EXPECT_EQ(unsigned_medium.status, 1);
    EXPECT_EQ(unsigned_medium.out, "");
    EXPECT_TRUE(unsigned_medium.err.starts_with(kMediumWarning + "medium/00.sig: missing"))
        << unsigned_medium.err;
  }

  // A byte of an archive changed: the checksum list no longer matches.
  std::string archive = dir.Read("medium/03.tar");
  archive[600] = static_cast<char>(archive[600] ^ 1);
  dir.Write("medium/03.tar", archive);
  const ProgramRun damaged = StateOf("inst");
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.out, "");
  EXPECT_EQ(damaged.err, kMediumWarning +
                            "medium/03.tar: checksum does not match the medium's list "
                            "medium/00.sum:3\n");
}

}  // namespace
