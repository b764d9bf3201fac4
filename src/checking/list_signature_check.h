#pragma once
// The signature of the medium's checksum list against named keyrings, as
// the installer checks it when its administrator trusts those keys.

#include <string>
#include <vector>

#include "checking/medium_files.h"
#include "checking/report.h"
#include "system/command_runner.h"

namespace installer::checking {

// Reports as a problem a checksum list (of name variant `variant`) that is
// missing or unreadable, a signature beside it that is missing or
// unreadable, and one that gpgv (`gpgv`) does not accept with the keys of
// `keyrings` alone. Both files are read once, below the medium directory
// only, and gpgv checks copies in a private directory under `temporary`.
// Returns false, having reported nothing, when the private directory
// cannot be made (`error` then says why).
bool CheckListSignature(const MediumFiles& files, const std::string& directory, int variant,
                        const std::vector<std::string>& keyrings, const std::string& gpgv,
                        const std::string& temporary, CommandRunner& runner, Report& report,
                        std::string& error);

}  // namespace installer::checking
