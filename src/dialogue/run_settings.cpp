/*
 * Turns environment variables and the start directory into settings a run can use: keyrings with
 * the gpgv that checks against them, or an error in their place, and an absolute directory for
 * working files.
 */
#include "dialogue/run_settings.h"

#include <optional>
#include <string_view>
#include <utility>

#include "operations/list_signature.h"

namespace installer {

TrustedKeys FindTrustedKeys(const Environment& environment, const std::string& start_directory) {
  std::optional<std::string> variable = environment.INSTALL_MEDIUM_KEYRING;
  // With start directory "/home/a", "keys" becomes "/home/a/keys"; an unset or empty variable goes
  // on to TrustedKeyrings as it is.
  if (variable && !variable->empty() && (*variable)[0] != '/')
    variable = start_directory + "/" + *variable;
  Keyrings keyrings = TrustedKeyrings(variable, kTrustedKeysDirectory);
  TrustedKeys keys;
  keys.error = std::move(keyrings.error);
  if (keys.error.empty() && !keyrings.files.empty()) {
    keys.gpgv = FindGpgv();
    if (keys.gpgv.empty()) {
      keys.error = "trusted keys are configured (" + keyrings.files.front() +
                   "), but gpgv, which checks signatures with them, is not there:";
      for (std::string_view path : kGpgvPaths) keys.error += " " + std::string(path);
    }
  }
  // Filled only when there is no error, so keyrings and an error are never returned together.
  if (keys.error.empty()) keys.keyrings = std::move(keyrings.files);
  return keys;
}

std::string TemporaryDirectory(const Environment& environment, const std::string& start_directory) {
  const std::string tmpdir = environment.TMPDIR.value_or("");
  if (tmpdir.empty()) return "/tmp";
  if (tmpdir[0] == '/') return tmpdir;
  return start_directory + "/" + tmpdir;
}

}  // namespace installer
