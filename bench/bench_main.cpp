// The benchmarks of the installer, each measured side by side with the
// least a program could do for the same result, in one run:
//   1. loading 20,000 files in 5 volumes (plain, and gzip-compressed)
//      against the same extraction commands run directly;
//   2. verifying 100,000 entries over 99 modules against a program that
//      reads the table of contents once and calls stat on every path;
//   3. the whole verify dialogue with default answers over that table of
//      contents against one pass that copies every line;
//   4. one volume run of 30,000 real members against one tar command
//      naming them all; 200,000 members recorded through a stand-in for the
//      extractor: one command, every member once, in order;
//   5. peak memory of the installer at 100,000 entries;
//   6. loading with the medium's checksum list against without it, and
//      checkmedium --installed against reading archives and files once.
// Usage: installer_bench [--quick] [--long-runs | --integrity]  (quick: a
// tenth of the sizes; long runs: benchmark 4 alone; integrity: 6 alone)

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

#include "console/console.h"
#include "doubles/child_process.h"
#include "integrity_bench.h"
#include "measuring.h"
#include "medium_generator.h"
#include "messages/catalogue.h"
#include "operations/loading.h"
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
         Median(installer), Median(direct), 1.05);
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

// One volume run of real members, loaded by the whole installer, against
// one tar command that names them all on its command line.
void LongVolumeRun(const fs::path& root, int members) {
  const fs::path base = root / "long-run";
  const bench::LoadMedium medium = bench::MakeLoadMedium(base.string(), members, 1, false);
  std::vector<double> installer, direct;
  for (int r = 0; r < kRepeats; ++r) {
    const fs::path target = base / ("inst" + std::to_string(r));
    const Measured m = Run({INSTALL_BINARY, "-load"}, base.string(),
                           medium.medium + "\n" + target.string() + "\n\n\n\n\n");
    if (m.status != 0 || CountFiles(target) != members) {
      std::fprintf(stderr, "long volume run failed (status %d)\n", m.status);
      std::exit(1);
    }
    installer.push_back(m.seconds);
    const fs::path baseline = base / ("direct" + std::to_string(r));
    fs::create_directories(baseline);
    std::vector<std::string> argv{"/bin/tar", "xf", medium.archives[0], "--"};
    argv.insert(argv.end(), medium.members[0].begin(), medium.members[0].end());
    direct.push_back(Run(argv, baseline.string(), "").seconds);
    fs::remove_all(target);
    fs::remove_all(baseline);
  }
  Report("one volume run of " + std::to_string(members) + " members vs one tar command",
         Median(installer), Median(direct), 1.05);
}

// Stands in for the extractor: records each command and the names it
// reads from the name list file, which exists only while the command runs.
class RecordingExtractor : public installer::PosixCommandRunner {
 public:
  int RunShell(const std::string& command) override {
    ++commands;
    const std::size_t at = command.find(" -T '");
    if (at == std::string::npos) return 0;
    const std::size_t start = at + 5;
    std::ifstream list(command.substr(start, command.find('\'', start) - start), std::ios::binary);
    std::string name;
    while (std::getline(list, name, '\0')) names.push_back(name);
    return 0;
  }
  int commands = 0;
  std::vector<std::string> names;
};

// A volume run far too long to extract for real (the extractor compares
// every member with every name): what reaches the extractor.
void RecordedVolumeRun(const fs::path& root, int members) {
  const fs::path base = root / "recorded-run";
  fs::create_directories(base / "work");
  std::vector<std::string> expected;
  {
    std::ofstream out(base / "selection");
    for (int i = 0; i < members; ++i) {
      char path[64];
      std::snprintf(path, sizeof path, "pkg/d%03d/file%06d", i % 500, i);
      expected.push_back(path);
      out << bench::EntryLine(1, 'F', i == 0 ? 'O' : '*', "Package", "02", 1, path);
    }
  }
  const fs::path here = fs::current_path();
  fs::create_directories(base / "inst");
  fs::current_path(base / "inst");
  installer::Catalogue catalogue;
  catalogue.UseEnglish();
  std::istringstream in;
  std::ostringstream out, err;
  installer::Console console(in, out, err, catalogue);
  RecordingExtractor extractor;
  const auto start = std::chrono::steady_clock::now();
  installer::RunTAR(console, extractor, base.string(), (base / "selection").string(),
                    (base / "work").string(), 0, false);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::current_path(here);
  std::printf("%-58s %8d command(s), %s, list left: %s, %.3f s\n",
              ("one volume run of " + std::to_string(members) + " members, recorded").c_str(),
              extractor.commands,
              extractor.names == expected ? "every member once, in order" : "MEMBERS DIFFER",
              fs::exists(base / "work" / "names") ? "yes" : "no", seconds);
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false, long_runs_only = false, integrity_only = false;
  for (int i = 1; i < argc; ++i) {
    quick = quick || std::strcmp(argv[i], "--quick") == 0;
    long_runs_only = long_runs_only || std::strcmp(argv[i], "--long-runs") == 0;
    integrity_only = integrity_only || std::strcmp(argv[i], "--integrity") == 0;
  }
  const int scale = quick ? 10 : 1;
  char pattern[] = "/tmp/installer-benchXXXXXX";
  const fs::path root = mkdtemp(pattern);
  std::printf("%-58s %10s %10s %6s\n", "benchmark", "installer", "baseline", "ratio");
  if (long_runs_only) {
    LongVolumeRun(root, 30000 / scale);
    RecordedVolumeRun(root, 200000 / scale);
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
  long peak_kib = 0;
  Verification(root, 100000 / scale, &peak_kib);
  Dialogue(root, 25000 / scale);
  Dialogue(root, 100000 / scale);
  LongVolumeRun(root, 30000 / scale);
  RecordedVolumeRun(root, 200000 / scale);
  std::printf("%-58s %8.1f MiB (target <= 16)\n",
              ("peak memory, verify of " + std::to_string(100000 / scale) + " entries").c_str(),
              peak_kib / 1024.0);
  fs::remove_all(root);
  return 0;
}
