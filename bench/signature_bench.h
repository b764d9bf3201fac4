#pragma once
// The benchmark of a signed checksum list: the start of a run on the
// sample medium with trusted keys configured against without them.

#include <filesystem>

namespace bench {

// The installer from its start to the first package question on a signed
// copy of the sample medium, with its key trusted (gpgv checks the
// signature) against with no keys configured, side by side; the target is
// at most 50 ms more.
void StartWithSignature(const std::filesystem::path& root);

}  // namespace bench
