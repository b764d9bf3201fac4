#include "archive_bench.h"

#include <unistd.h>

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

long CountFiles(const fs::path& directory) {
  long count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    if (entry.is_regular_file()) ++count;
  return count;
}

// The installer loading `packages` (an answer to the package question)
// against `floor`, the shell command that extracts the whole archive into
// the current directory; alternating, so that neither side always runs on
// a warmer cache. Each side starts with nothing left to write back from the
// runs and removals before it, so that it does not pay for them. Checks that
// `expected` files were installed.
// With `over`, each side runs once unmeasured first, so that the measured
// run replaces every member of the tree it made.
void Compare(const std::string& what, const fs::path& base, const LoadMedium& medium,
             const std::string& packages, long expected, const std::string& floor, double target,
             bool over = false) {
  std::vector<double> installer, baseline;
  const auto load = [&](const fs::path& inst) {
    const ChildRun m = Run({INSTALL_BINARY, "-load"}, base.string(),
                           medium.medium + "\n" + inst.string() + "\n\n" + packages + "\n\n\n");
    if (m.status != 0 || CountFiles(inst) != expected) {
      std::fprintf(stderr, "%s: loading failed (status %d)\n%s\n", what.c_str(), m.status,
                   m.err.c_str());
      std::exit(1);
    }
    return m.seconds;
  };
  const auto extract = [&](const fs::path& direct) {
    return Run({"/bin/sh", "-c", floor}, direct.string(), "").seconds;
  };
  for (int r = 0; r < kRepeats; ++r) {
    const fs::path inst = base / ("inst" + std::to_string(r));
    const fs::path direct = base / ("direct" + std::to_string(r));
    fs::create_directories(direct);
    if (over) {
      load(inst);
      extract(direct);
    }
    for (const bool installer_first : {r % 2 == 0, r % 2 != 0}) {
      ::sync();
      if (installer_first)
        installer.push_back(load(inst));
      else
        baseline.push_back(extract(direct));
    }
    fs::remove_all(inst);
    fs::remove_all(direct);
  }
  Report(what, Median(installer), Median(baseline), target);
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

void LoadingAgainstWholeArchive(const fs::path& root, int members) {
  for (const bool gzip : {false, true}) {
    const fs::path base = root / (gzip ? "whole-gzip" : "whole-plain");
    const LoadMedium medium = MakeLoadMedium(base.string(), members, 1, gzip, 10);
    const std::string floor =
        gzip ? "gunzip -c " + Quoted(medium.medium + "/01tar.z") + " | /bin/tar xf -"
             : "/bin/tar xf " + Quoted(medium.archives[0]);
    const std::string size = std::to_string(members);
    Compare("one package of " + size + (gzip ? " members, gzip," : " members") +
                " taken whole vs tar xf",
            base, medium, "all", members, floor, gzip ? 1.10 : 1.05);
    if (!gzip)
      Compare("half the packages of that medium (" + std::to_string(members / 2) +
                  " members) vs tar xf",
              base, medium, "1 2 3 4 5", members / 2, floor, 0.70);
  }
}

void LongVolumeRun(const fs::path& root, int members) {
  const fs::path base = root / "long-run";
  const LoadMedium medium = MakeLoadMedium(base.string(), members, 1, false);
  Compare("one package of " + std::to_string(members) + " members taken whole vs tar xf", base,
          medium, "all", members, "/bin/tar xf " + Quoted(medium.archives[0]), 1.10);
}

void AlternatingVolumes(const fs::path& root, int files) {
  for (const bool gzip : {false, true}) {
    const fs::path base = root / (gzip ? "alternating-gzip" : "alternating-plain");
    const LoadMedium medium = MakeAlternatingMedium(base.string(), files, 20, gzip, 2048);
    std::string floor;
    for (const char* volume : {"02", "03"}) {
      if (!floor.empty()) floor += " && ";
      floor += gzip ? "gunzip -c " + Quoted(medium.medium + "/" + volume + "tar.z") +
                          " | /bin/tar xf -"
                    : "/bin/tar xf " + Quoted(medium.medium + "/" + volume + ".tar");
    }
    Compare(std::to_string(files) + " files of 2 KB, 20 runs over 2 archives" +
                (gzip ? ", gzip," : "") + " vs one tar xf each",
            base, medium, "all", files, floor, 1.10);
  }
}

void Reinstall(const fs::path& root, int members) {
  const fs::path base = root / "reinstall";
  const LoadMedium medium = MakeLoadMedium(base.string(), members, 1, false);
  Compare("one package of " + std::to_string(members) + " members over itself vs tar xf over it",
          base, medium, "all", members, "/bin/tar xf " + Quoted(medium.archives[0]), 1.30, true);
}

}  // namespace bench
