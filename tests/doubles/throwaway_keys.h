#pragma once
// Signing keys made for one run of the tests or benchmarks: a private gpg
// home in a scratch directory, keys without a passphrase, each public key
// exported as a keyring gpgv reads. Nothing is written outside the scratch
// directory, and gpg's agent for the home is stopped at the end.

#include <string>

namespace testing_support {

class ThrowawayKeys {
 public:
  // The gpg home `directory`/gnupg, made when the first key is; `gpg` is
  // the program (its gpgconf lies beside it).
  ThrowawayKeys(std::string gpg, std::string directory);
  ~ThrowawayKeys();
  ThrowawayKeys(const ThrowawayKeys&) = delete;
  ThrowawayKeys& operator=(const ThrowawayKeys&) = delete;

  // Makes a key for `name` (user id "NAME <NAME@example.invalid>") and
  // exports its public key to Keyring(name). Returns what went wrong;
  // empty when it is made.
  std::string Make(const std::string& name);

  // The gpg home, for GNUPGHOME.
  const std::string& home() const { return home_; }
  // What names the key of `name` alone to gpg (mkmedium --sign=...):
  // "<NAME@example.invalid>".
  static std::string KeyName(const std::string& name);
  // The exported public key of `name`: `directory`/NAME.gpg.
  std::string Keyring(const std::string& name) const;
  // The full fingerprint of the key of `name` (40 hex digits), as gpg
  // lists it; empty when gpg does not tell.
  std::string Fingerprint(const std::string& name) const;

 private:
  std::string gpg_;
  std::string directory_;
  std::string home_;
};

}  // namespace testing_support
