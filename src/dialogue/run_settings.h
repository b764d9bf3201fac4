#pragma once
// What the environment settles for a run: the trusted keys that a checksum
// list must be signed with, and where the working files go.

#include <string>
#include <vector>

#include "dialogue/session.h"

namespace installer {

struct TrustedKeys {
  std::vector<std::string> keyrings;  // none: a checksum list need not be signed
  std::string gpgv;                   // the program that checks with them, when there are any
  std::string error;                  // why the keys cannot be used; empty when they can
};

// The keyrings INSTALL_MEDIUM_KEYRING names (taken from `start_directory`
// when relative), else those of the system's directory of trusted keys,
// and gpgv when there are any.
TrustedKeys FindTrustedKeys(const Environment& environment, const std::string& start_directory);

// The temporary directory, absolute: TMPDIR, taken from `start_directory`
// when relative; "/tmp" when unset or empty.
std::string TemporaryDirectory(const Environment& environment, const std::string& start_directory);

}  // namespace installer
