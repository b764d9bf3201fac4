/*
 * Measures what checking checksums costs on a medium of five plain volumes whose list is made by
 * sha256sum. Loading is timed with the list in place and with it moved aside. The check of an
 * installed tree is timed against a program that is given the same tree, table of contents and
 * archives.
 */
#include "integrity_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "doubles/child_process.h"
#include "measuring.h"
#include "medium_generator.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

using testing_support::ChildRun;

// Ends the process at once, so code after a call can rely on the condition.
void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s failed\n", what);
  std::exit(1);
}

// The medium of the loading benchmark with its checksum list, 00.sum.
LoadMedium MediumWithList(const fs::path& base, int files) {
  const LoadMedium medium = MakeLoadMedium(base.string(), files, 5, false);
  // Runs inside the medium's directory so that the list holds bare file names, and through a shell
  // because the pattern and the redirection need one.
  const ChildRun sums =
      Run({"/bin/sh", "-c", "sha256sum -- 01.toc 0?.tar > 00.sum"}, medium.medium, "");
  Require(sums.status == 0, "sha256sum");
  return medium;
}

ChildRun Load(const LoadMedium& medium, const fs::path& base, const fs::path& target) {
  // The first newline after the target ends that answer; the other four are empty answers to the
  // questions that follow.
  const ChildRun m = Run({INSTALL_BINARY, "-load"}, base.string(),
                         medium.medium + "\n" + target.string() + "\n\n\n\n\n");
  Require(m.status == 0, "loading");
  return m;
}

}  // namespace

void LoadingWithChecksumList(const fs::path& root, int files) {
  const fs::path base = root / "load-checked";
  const LoadMedium medium = MediumWithList(base, files);
  const fs::path list = fs::path(medium.medium) / "00.sum";
  // Outside the medium but under the same base directory, so that moving the list is a plain
  // rename within one file system and copies nothing.
  const fs::path away = base / "00.sum";
  std::vector<double> with, without;
  for (int r = 0; r < kRepeats; ++r) {
    // Alternating, so that neither side always runs on a warmer cache.
    for (const bool checked : {r % 2 == 0, r % 2 != 0}) {
      // The suffix gives each side its own tree: round 0 loads into inst0c, then inst0u. Each is
      // removed after its load, so no load replaces files of an earlier one.
      const fs::path target = base / ("inst" + std::to_string(r) + (checked ? "c" : "u"));
      if (!checked) fs::rename(list, away);
      (checked ? with : without).push_back(Load(medium, base, target).seconds);
      // The list must be back before the next checked load, which would otherwise be timed without
      // it.
      if (!checked) fs::rename(away, list);
      fs::remove_all(target);
    }
  }
  Report("load " + std::to_string(files) + " files, 5 volumes, with the checksum list vs without",
         Median(with), Median(without), 1.05);
}

void CheckInstalledTree(const fs::path& root, int files) {
  const fs::path base = root / "check-installed";
  const LoadMedium medium = MediumWithList(base, files);
  const fs::path target = base / "inst";
  // One unmeasured load makes the tree that all rounds below share.
  Load(medium, base, target);
  std::vector<std::string> baseline_argv = {READ_BASELINE_BINARY, target.string(),
                                            (fs::path(medium.medium) / "01.toc").string()};
  baseline_argv.insert(baseline_argv.end(), medium.archives.begin(), medium.archives.end());
  std::vector<double> checked, baseline;
  for (int r = 0; r < kRepeats; ++r) {
    const ChildRun m =
        Run({CHECKMEDIUM_BINARY, medium.medium, "--installed", target.string()}, base.string(), "");
    // The space before the first 0 matters: without it, "10 differ, 0 absent" would pass as well.
    Require(m.status == 0 && m.out.find(" 0 differ, 0 absent") != std::string::npos,
            "checkmedium --installed");
    checked.push_back(m.seconds);
    baseline.push_back(Run(baseline_argv, base.string(), "").seconds);
  }
  Report("checkmedium --installed, " + std::to_string(files) + " files vs reading all once",
         Median(checked), Median(baseline), 1.5);
}

}  // namespace bench
