/*
 * Measures what a configured keyring adds to the installer's start on a signed medium. A copy of
 * the sample medium gets a detached signature made with a throwaway key, then starts with and
 * without the keyring alternate and their medians are compared. Both sides use the same signed
 * copy, so the keyring variable is all that differs. A step that fails ends the program through
 * Require.
 */
#include "signature_bench.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "doubles/child_process.h"
#include "doubles/throwaway_keys.h"
#include "measuring.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

using testing_support::ChildCall;
using testing_support::ChildRun;

// Runs of each side, alternating, the median reported: the difference
// sought is a few milliseconds.
constexpr int kStartRepeats = 21;

void Require(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "%s failed\n", what.c_str());
  std::exit(1);
}

// The installer up to the first package question, where the input ends.
double Start(const fs::path& medium, const fs::path& base, const std::string& keyring) {
  ChildCall call;
  call.argv = {INSTALL_BINARY, "-load"};
  call.directory = base.string();
  // Set even without a keyring, because the next line dereferences it.
  call.environment = std::map<std::string, std::string>{};
  if (!keyring.empty()) (*call.environment)["INSTALL_MEDIUM_KEYRING"] = keyring;
  call.input = medium.string() + "\n" + (base / "inst").string() + "\n";
  const ChildRun run = testing_support::RunChild(call);
  // Judged by the question printed and a silent standard error, not by the exit status, since the
  // input stops before that question is answered.
  Require(run.out.find("Package numbers to load") != std::string::npos && run.err.empty(),
          "starting on " + medium.string() + ": " + run.err);
  return run.seconds;
}

}  // namespace

void StartWithSignature(const fs::path& root) {
  if (std::string(GPG_PROGRAM).empty()) {
    std::printf("%-58s skipped: gpg is not installed\n", "start on a signed sample medium");
    return;
  }
  const fs::path base = root / "signature";
  fs::create_directories(base / "inst");
  // A signed copy of the sample medium the installer lies on.
  const fs::path medium = base / "medium";
  fs::copy(fs::path(INSTALL_BINARY).parent_path(), medium, fs::copy_options::recursive);
  testing_support::ThrowawayKeys keys(GPG_PROGRAM, base.string());
  const std::string made = keys.Make("vendor");
  Require(made.empty(), "making a key: " + made);
  ChildCall sign;
  sign.argv = {GPG_PROGRAM,     "--batch",
               "--local-user",  keys.KeyName("vendor"),
               "--output",      (medium / "00.sig").string(),
               "--detach-sign", (medium / "00.sum").string()};
  // Points gpg at the throwaway key's home instead of the user's own.
  sign.environment = std::map<std::string, std::string>{{"GNUPGHOME", keys.home()}};
  Require(testing_support::RunChild(sign).status == 0, "signing the list");

  std::vector<double> with_keys, without;
  // Alternating spreads drift in the machine's load over both sides.
  for (int r = 0; r < kStartRepeats; ++r) {
    with_keys.push_back(Start(medium, base, keys.Keyring("vendor")));
    without.push_back(Start(medium, base, ""));
  }
  const double measured = Median(with_keys), baseline = Median(without);
  // Medians of 0.120 s and 0.100 s print as +20.0 ms; the target is only printed, not enforced.
  std::printf("%-58s %8.3f s %8.3f s %+5.1f ms (target <= +50 ms)\n",
              "start on the signed sample medium, keys vs none", measured, baseline,
              (measured - baseline) * 1000);
  std::fflush(stdout);
}

}  // namespace bench
