/*
 * Makes signing keys for tests in a gpg home of their own below a given directory. Make creates
 * the home and a key, then exports the public half to a keyring file; Fingerprint asks gpg about a
 * key made that way. Each gpg call goes through RunGpg, and the destructor stops the daemons
 * started for the home.
 */
#include "doubles/throwaway_keys.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "doubles/child_process.h"

namespace testing_support {

namespace {

ChildRun RunGpg(const std::string& program, const std::string& home,
               std::vector<std::string> arguments) {
  ChildCall call;
  call.argv = std::move(arguments);
  call.argv.insert(call.argv.begin(), program);
  // Being set, this map replaces the caller's whole environment; RunChild adds only a default
  // PATH.
  call.environment = std::map<std::string, std::string>{{"GNUPGHOME", home}};
  call.timeout_seconds = 60;
  return RunChild(call);
}

// Runs gpg's `arguments` with the home `home` alone; what it said when it
// failed, else empty.
std::string Gpg(const std::string& program, const std::string& home,
                std::vector<std::string> arguments) {
  const ChildRun run = RunGpg(program, home, std::move(arguments));
  if (run.status == 0 && !run.timed_out) return {};
  return program + " failed (status " + std::to_string(run.status) + "): " + run.err;
}

}  // namespace

ThrowawayKeys::ThrowawayKeys(std::string gpg, std::string directory)
    : gpg_(std::move(gpg)), directory_(std::move(directory)), home_(directory_ + "/gnupg") {}

ThrowawayKeys::~ThrowawayKeys() {
  struct stat info {};
  // Without a home no key was made, so there is nothing to stop.
  if (::stat(home_.c_str(), &info) != 0) return;
  // Takes gpgconf from the same place as gpg: /usr/bin/gpg gives /usr/bin/gpgconf.
  const std::string gpgconf = gpg_.substr(0, gpg_.rfind('/') + 1) + "gpgconf";
  Gpg(gpgconf, home_, {"--kill", "all"});
}

std::string ThrowawayKeys::Make(const std::string& name) {
  // An existing home is accepted, so that several keys can be made in it one after another.
  if (::mkdir(home_.c_str(), 0700) != 0 && errno != EEXIST)
    return home_ + ": " + std::strerror(errno);
  if (std::string failed = Gpg(gpg_, home_,
                               {"--batch", "--passphrase", "", "--quick-generate-key",
                                name + " " + KeyName(name), "ed25519", "sign", "never"});
      !failed.empty())
    return failed;
  return Gpg(gpg_, home_,
             {"--batch", "--yes", "--output", Keyring(name), "--export", KeyName(name)});
}

std::string ThrowawayKeys::KeyName(const std::string& name) {
  return "<" + name + "@example.invalid>";
}

std::string ThrowawayKeys::Keyring(const std::string& name) const {
  return directory_ + "/" + name + ".gpg";
}

std::string ThrowawayKeys::Fingerprint(const std::string& name) const {
  const ChildRun run =
      RunGpg(gpg_, home_, {"--batch", "--with-colons", "--fingerprint", KeyName(name)});
  // The first "fpr" record is the primary key's; its tenth field holds it.
  const std::size_t record = run.out.find("\nfpr:");
  if (run.status != 0 || record == std::string::npos) return {};
  std::size_t at = record + 1;
  // Each round moves just past the next colon; nine rounds from the start of "fpr:" lead to the
  // tenth field, which ends at the following colon.
  for (int field = 0; field < 9 && at != std::string::npos; ++field) at = run.out.find(':', at) + 1;
  return run.out.substr(at, run.out.find(':', at) - at);
}

}  // namespace testing_support
