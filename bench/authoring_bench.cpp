/*
 * Times mkmedium against tar on one generated product tree, first gzip-compressed and then plain.
 * The tree and its manifest are written once, and tar reads the tree once unmeasured. Each pairing
 * then deletes both outputs before every run, so that no run writes over an earlier result. A
 * child that fails ends the process with status 1, so a reported median holds successful runs
 * only.
 */
#include "authoring_bench.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "doubles/child_process.h"
#include "measuring.h"
#include "medium_generator.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

using testing_support::ChildRun;

// Hands the run back unchanged, so that it can wrap a call of Run and the seconds can be read in
// the same expression.
ChildRun Require(const ChildRun& run, const char* what) {
  if (run.status == 0) return run;
  std::fprintf(stderr, "%s failed (status %d): %s\n", what, run.status, run.err.c_str());
  std::exit(1);
}

// One side and the other in turn, each `kRepeats` times, starting with
// each side as often as the other; the median of each.
void Pairs(const std::string& what, double target, const std::vector<std::string>& mkmedium,
           const std::vector<std::string>& tar, const fs::path& base, const fs::path& medium,
           const fs::path& archive) {
  std::vector<double> made, baseline;
  for (int r = 0; r < kRepeats; ++r) {
    // Even rounds yield true, false and odd rounds false, true: mkmedium goes first in rounds 0,
    // 2, 4 and tar in rounds 1, 3.
    for (const bool ours : {r % 2 == 0, r % 2 != 0}) {
      fs::remove_all(medium);
      fs::remove(archive);
      if (ours)
        made.push_back(Require(Run(mkmedium, base.string(), ""), "mkmedium").seconds);
      else
        baseline.push_back(Require(Run(tar, base.string(), ""), "tar").seconds);
    }
  }
  Report(what, Median(made), Median(baseline), target);
}

}  // namespace

void BuildingMedia(const fs::path& root, int files) {
  const fs::path base = root / "authoring";
  const fs::path staging = base / "staging";
  const long bytes = MakeProductTree(staging.string(), files);
  {
    // The enclosing block closes the stream, so the manifest is completely written before mkmedium
    // reads it.
    std::ofstream manifest(base / "product.manifest");
    manifest << "title Benchmark product\n"
                "module Product [all]\n"
                "  optional \"Libraries\" 02: lib/...\n"
                "  optional \"Shared files\" 03: share/...\n";
  }
  const fs::path medium = base / "medium";
  const fs::path archive = base / "product.tar";
  // With -C the two directories are named relative to the staging tree, so the archive stores
  // lib/... and share/... without the temporary path.
  const std::vector<std::string> tar_tree = {"-C", staging.string(), "lib", "share"};
  // Once before measuring, so that both sides find the tree in the cache.
  Require(Run({"/bin/tar", "cf", "/dev/null", "-C", staging.string(), "lib", "share"},
              base.string(), ""),
          "tar");

  // Adding half a MiB before the shift rounds to the nearest MiB: 1.5 MiB prints as 2, 1.4 MiB as
  // 1.
  const std::string size = std::to_string(files) + " files, " +
                           std::to_string((bytes + (1 << 19)) >> 20) + " MiB, 2 volumes";
  // The archive path must follow czf directly, because f takes the next word as its argument; the
  // tree words are appended after it.
  std::vector<std::string> gzip_tar = {"/bin/tar", "czf", archive.string()};
  gzip_tar.insert(gzip_tar.end(), tar_tree.begin(), tar_tree.end());
  Pairs("mkmedium --gzip, " + size + " vs tar czf", 0.80,
        {MKMEDIUM_BINARY, "--gzip", "--no-warn-unnamed", "product.manifest", staging.string(),
         medium.string()},
        gzip_tar, base, medium, archive);

  std::vector<std::string> plain_tar = {"/bin/tar", "cf", archive.string()};
  plain_tar.insert(plain_tar.end(), tar_tree.begin(), tar_tree.end());
  Pairs(
      "mkmedium, " + size + " vs tar cf", 1.20,
      {MKMEDIUM_BINARY, "--no-warn-unnamed", "product.manifest", staging.string(), medium.string()},
      plain_tar, base, medium, archive);
  fs::remove_all(base);
}

}  // namespace bench
