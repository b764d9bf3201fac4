#pragma once
// A detached OpenPGP signature checked by gpgv against named keyrings
// alone: the keys of a user's own keyrings are never read.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

// What gpgv said of a detached signature.
struct SignatureVerdict {
  enum class Kind {
    kGood,          // made by a key of the keyrings over these bytes
    kBad,           // made by a key of the keyrings, but not over these bytes
    kUnknownKey,    // made by a key that none of the keyrings holds
    kNotSignature,  // no OpenPGP signature, or not a detached one
    kRejected,      // the key expired or was revoked, or the signature expired
    kFailed,        // gpgv did not run, or gave no verdict
  };
  Kind kind = Kind::kFailed;
  // The full fingerprint of the key (hex digits, upper case); empty when it
  // is not known. A key of the keyrings is named by its primary key's
  // fingerprint; a key the keyrings lack by the fingerprint of the key
  // that made the signature, which the signature gives (modern keys do).
  std::string key;
  std::string detail;  // for kRejected and kFailed: what went wrong
};

// The verdict of gpgv's status lines (its --status-fd output), its wait
// status and its error stream: kGood only when it ended with status 0 and
// reported a good, valid signature and nothing bad, unknown or expired.
SignatureVerdict ReadGpgvStatus(std::string_view status, int wait_status, std::string_view errors);

// True when `text` is a full fingerprint: 40 hex digits (or 64, of a
// version 5 key), never a short or long key id.
bool IsFingerprint(std::string_view text);

// The verdict in words, such as "bad signature by key 4B28...8EBB"; a key
// whose fingerprint is not known is said to be unknown, never named by an
// id.
std::string DescribeVerdict(const SignatureVerdict& verdict);

// Why a medium without a checksum list, or without its signature, is
// refused where keys are trusted (after the file's name and ": ").
inline constexpr char kNoSignedList[] =
    "missing: the trusted keys admit only a medium with a signed checksum list";
std::string NoSignature(const std::string& list_path);

// Where gpgv is looked for, in order: system directories only, never the
// user's PATH.
inline constexpr std::array<std::string_view, 2> kGpgvPaths = {"/usr/bin/gpgv", "/bin/gpgv"};

// The first of kGpgvPaths that is an executable regular file, or empty.
std::string FindGpgv();

// The keyring files of a place.
struct Keyrings {
  std::vector<std::string> files;  // absolute paths, in order
  std::string error;               // why the place cannot be used; empty when it can
};

// The keyring files of `place` (an absolute path): the file itself, or
// the regular files of the directory whose names end in ".gpg" (hidden
// ones left out), in byte order of their names. Each must be readable. A
// place that does not exist is an error, unless `missing_is_empty`; a
// directory without such files gives none.
Keyrings KeyringFiles(const std::string& place, bool missing_is_empty);

}  // namespace installer
