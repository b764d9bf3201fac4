#pragma once
// The signature of the medium's checksum list, checked against the keys
// the administrator trusts: with trusted keys, a medium is read only when
// it carries a checksum list that one of them signed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "medium/detached_signature.h"
#include "medium/signature_check.h"
#include "system/command_runner.h"
#include "system/working_files.h"

namespace installer {

// Where the administrator puts the keyrings of the trusted keys: one
// binary OpenPGP keyring (as `gpg --export` writes it) per file, named
// "*.gpg".
inline constexpr char kTrustedKeysDirectory[] = "/etc/install-medium/trusted.gpg.d";

// The environment variable that names another place instead: a keyring
// file, or a directory of keyrings as above.
inline constexpr char kKeyringVariable[] = "INSTALL_MEDIUM_KEYRING";

// The trusted keyrings: those of `variable` (an absolute path) when it is
// set and not empty, else those of `system_directory`, where a directory
// that does not exist means no trusted keys. No files means no trusted
// keys; `error` says why a place cannot be used.
Keyrings TrustedKeyrings(const std::optional<std::string>& variable,
                         const std::string& system_directory);

// Checks that the medium in `directory` carries a checksum list and a
// detached signature over it, under the names of name variant `variant`,
// that gpgv (`gpgv`, an absolute path) accepts with the keys of `keyrings`
// alone. The list and the signature are each read from one open file and
// copied into the working files (which must hold kSignatureWorkingFiles),
// and the copies are checked; the list's bytes are then pinned
// (PinChecksumList), so that the run checks the medium against the very
// bytes that were signed. Returns why the medium is refused, naming the
// file, for the error stream; empty when its list is signed.
std::string CheckListSignature(CommandRunner& runner, const WorkingFiles& files,
                               const std::string& gpgv, const std::vector<std::string>& keyrings,
                               const std::string& directory, int variant);

}  // namespace installer
