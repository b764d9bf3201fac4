#pragma once
// The signature of a medium's checksum list: a detached OpenPGP signature
// made by gpg with a key of the signer's own keyring (GNUPGHOME, or
// ~/.gnupg), which the installer checks against the keys an administrator
// trusts.

#include <string>

#include "system/command_runner.h"

namespace installer::authoring {

// Finds gpg on `search_path` (the value of PATH). Throws AuthoringError
// saying what is missing.
std::string FindGpg(const std::string& search_path);

// Writes the detached signature of `list` by `key` (any name gpg takes for
// a secret key: a fingerprint, a key id, a user id) into `signature`, with
// `gpg`. gpg's own messages go to the error stream. Throws AuthoringError
// when gpg fails (no such secret key, a passphrase not given).
void SignChecksumList(CommandRunner& runner, const std::string& gpg, const std::string& key,
                      const std::string& list, const std::string& signature);

}  // namespace installer::authoring
