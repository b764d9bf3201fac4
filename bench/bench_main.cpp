// The benchmarks of the installer, each measured side by side with the
// least a program could do for the same result, in one run:
//   1. loading 20,000 files in 5 volumes (plain, and gzip-compressed)
//      against the same extraction commands run directly;
//   2. verifying 100,000 entries over 99 modules against a program that
//      reads the table of contents once and calls stat on every path;
//   3. the whole verify dialogue with default answers over that table of
//      contents against one pass that copies every line;
//   4. 20,000 files of 2 KB in 20 volume runs alternating between two
//      archives (plain and gzip), against one extraction of each archive; a
//      package of 30,000 members taken whole, half the packages of that
//      medium, the same whole package gzip-compressed, a package of 200,000
//      members, and the package of 30,000 loaded over its own tree, each
//      against /bin/tar extracting the whole archive (through gunzip for the
//      compressed ones);
//   5. peak memory of the installer at 100,000 entries;
//   6. loading with the medium's checksum list against without it, and
//      checkmedium --installed against reading archives and files once;
//   7. the start of a run on the signed sample medium with trusted keys
//      against without them;
//   8. mkmedium writing a medium of 2,500 files (about 140 MiB of text) in
//      two volumes, gzip-compressed against `tar czf` of the same tree and
//      plain against `tar cf`;
//   9. a termination sent at points through a load of 200,000 members
//      before its commit: the longest time to the installer's end, against
//      one second.
// Usage: installer_bench [--quick] [--long-runs | --integrity | --signature |
// --authoring | --signals]
// (quick: a tenth of the sizes; long runs: benchmark 4 alone; integrity: 6
// alone; signature: 7 alone; authoring: 8 alone; signals: 9 alone)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "archive_bench.h"
#include "authoring_bench.h"
#include "console/console.h"
#include "doubles/child_process.h"
#include "integrity_bench.h"
#include "measuring.h"
#include "medium_generator.h"
#include "messages/catalogue.h"
#include "signal_bench.h"
#include "signature_bench.h"
#include "system/command_runner.h"
#include "system/shell_quote.h"

namespace fs = std::filesystem;
using Measured = testing_support::ChildRun;

namespace {

using bench::kRepeats;
using bench::Median;
using bench::Report;
using bench::Run;

long CountFiles(const fs::path& directory) {
  long count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    if (entry.is_regular_file()) ++count;
  return count;
}

void Loading(const fs::path& root, int files, bool gzip) {
  const fs::path base = root / (gzip ? "load-gzip" : "load-plain");
  const bench::LoadMedium medium = bench::MakeLoadMedium(base.string(), files, 5, gzip);
  std::vector<double> installer, direct;
  for (int r = 0; r < kRepeats; ++r) {
    const fs::path target = base / ("inst" + std::to_string(r));
    const Measured m = Run({INSTALL_BINARY, "-load"}, base.string(),
                           medium.medium + "\n" + target.string() + "\n\n\n\n\n");
    if (m.status != 0 || CountFiles(target) != files) {
      std::fprintf(stderr, "loading failed (status %d)\n", m.status);
      std::exit(1);
    }
    installer.push_back(m.seconds);

    const fs::path baseline = base / ("direct" + std::to_string(r));
    fs::create_directories(baseline);
    double seconds = 0;
    for (std::size_t v = 0; v < medium.members.size(); ++v) {
      char volume[32];
      std::snprintf(volume, sizeof volume, "%02zu", v + 1);
      std::string command =
          gzip ? "gunzip -c < " + installer::ShellQuote(medium.medium) + "/" + volume +
                     "tar.z | /bin/tar xf - --"
               : "/bin/tar xf " + installer::ShellQuote(medium.archives[v]) + " --";
      for (const std::string& member : medium.members[v])
        command += " " + installer::ShellQuote(member);
      seconds += Run({"/bin/sh", "-c", command}, baseline.string(), "").seconds;
    }
    direct.push_back(seconds);
    fs::remove_all(target);
    fs::remove_all(baseline);
  }
  Report("load " + std::to_string(files) + " files, 5 volumes, " + (gzip ? "gzip" : "plain") +
             " vs direct tar",
         Median(installer), Median(direct), 1.00);
}

void Verification(const fs::path& root, int entries, long* peak_kib) {
  const fs::path base = root / "verify";
  fs::create_directories(base / "medium");
  const std::string toc = (base / "medium" / "01.toc").string();
  bench::MakeVerifyMedium(toc, entries, 99, (base / "inst").string());
  // Mount point, install directory, the default of 99 modules, "n" at the
  // summary's first "More?", yes, then Enter at every "More?" of the report.
  const std::string answers =
      "medium\ninst\n" + std::string(99, '\n') + "n\n\n" + std::string(entries / 5, '\n');
  std::vector<double> installer, baseline;
  for (int r = 0; r < kRepeats; ++r) {
    const Measured m = Run({INSTALL_BINARY, "-verify"}, base.string(), answers);
    if (m.status != 0 || m.out.find("Number of missing files: none") == std::string::npos) {
      std::fprintf(stderr, "verification failed (status %d)\n", m.status);
      std::exit(1);
    }
    installer.push_back(m.seconds);
    *peak_kib = std::max(*peak_kib, m.peak_kib);
    baseline.push_back(Run({BASELINE_BINARY, "--stat", toc}, (base / "inst").string(), "").seconds);
  }
  Report("verify " + std::to_string(entries) + " entries, 99 modules vs read+stat",
         Median(installer), Median(baseline), 1.5);
}

void Dialogue(const fs::path& root, int entries) {
  const fs::path base = root / ("dialogue" + std::to_string(entries));
  fs::create_directories(base / "medium");
  fs::create_directories(base / "inst");
  const std::string toc = (base / "medium" / "01.toc").string();
  bench::MakeVerifyMedium(toc, entries, 99, "");
  // Defaults for every module, "n" at the summary's first "More?", then quit.
  const std::string answers = "medium\ninst\n" + std::string(99, '\n') + "n\nq\n\n";
  std::vector<double> installer, baseline;
  for (int r = 0; r < kRepeats; ++r) {
    const Measured m = Run({INSTALL_BINARY, "-verify"}, base.string(), answers);
    if (m.status != 0) {
      std::fprintf(stderr, "dialogue failed (status %d)\n", m.status);
      std::exit(1);
    }
    installer.push_back(m.seconds);
    baseline.push_back(
        Run({BASELINE_BINARY, "--copy", (base / "copy").string(), toc}, base.string(), "").seconds);
  }
  Report("verify dialogue, " + std::to_string(entries) + " lines, 99 modules vs one pass",
         Median(installer), Median(baseline), 2.0);
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false, long_runs_only = false, integrity_only = false, signature_only = false,
       authoring_only = false, signals_only = false;
  for (int i = 1; i < argc; ++i) {
    quick = quick || std::strcmp(argv[i], "--quick") == 0;
    long_runs_only = long_runs_only || std::strcmp(argv[i], "--long-runs") == 0;
    integrity_only = integrity_only || std::strcmp(argv[i], "--integrity") == 0;
    signature_only = signature_only || std::strcmp(argv[i], "--signature") == 0;
    authoring_only = authoring_only || std::strcmp(argv[i], "--authoring") == 0;
    signals_only = signals_only || std::strcmp(argv[i], "--signals") == 0;
  }
  const int scale = quick ? 10 : 1;
  char pattern[] = "/tmp/installer-benchXXXXXX";
  const fs::path root = mkdtemp(pattern);
  std::printf("%-58s %10s %10s %6s\n", "benchmark", "installer", "baseline", "ratio");
  if (long_runs_only) {
    bench::AlternatingVolumes(root, 20000 / scale);
    bench::LoadingAgainstWholeArchive(root, 30000 / scale);
    bench::LongVolumeRun(root, 200000 / scale);
    bench::Reinstall(root, 30000 / scale);
    fs::remove_all(root);
    return 0;
  }
  if (signals_only) {
    bench::TerminationBeforeCommit(root, 200000 / scale);
    fs::remove_all(root);
    return 0;
  }
  if (authoring_only) {
    bench::BuildingMedia(root, 2500 / scale);
    fs::remove_all(root);
    return 0;
  }
  if (signature_only) {
    bench::StartWithSignature(root);
    fs::remove_all(root);
    return 0;
  }
  if (integrity_only) {
    bench::LoadingWithChecksumList(root, 20000 / scale);
    bench::CheckInstalledTree(root, 20000 / scale);
    fs::remove_all(root);
    return 0;
  }
  Loading(root, 20000 / scale, false);
  Loading(root, 20000 / scale, true);
  bench::LoadingWithChecksumList(root, 20000 / scale);
  bench::CheckInstalledTree(root, 20000 / scale);
  bench::StartWithSignature(root);
  long peak_kib = 0;
  Verification(root, 100000 / scale, &peak_kib);
  Dialogue(root, 25000 / scale);
  Dialogue(root, 100000 / scale);
  bench::AlternatingVolumes(root, 20000 / scale);
  bench::LoadingAgainstWholeArchive(root, 30000 / scale);
  bench::LongVolumeRun(root, 200000 / scale);
  bench::Reinstall(root, 30000 / scale);
  bench::BuildingMedia(root, 2500 / scale);
  bench::TerminationBeforeCommit(root, 200000 / scale);
  std::printf("%-58s %8.1f MiB (target <= 16)\n",
              ("peak memory, verify of " + std::to_string(100000 / scale) + " entries").c_str(),
              peak_kib / 1024.0);
  fs::remove_all(root);
  return 0;
}
