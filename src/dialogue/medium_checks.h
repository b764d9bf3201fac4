#pragma once
// The checks a medium passes before its table of contents is read for the
// package selection: with trusted keys, the signature over its checksum
// list; and the table of contents against the list, when it names it.

#include <string>

#include "dialogue/session.h"

namespace installer {

// Checks the medium in `distribution` (absolute), whose table of contents
// is `toc_path` under name variant `name_variant_index`. A medium that
// fails is named on the error stream and the run ends through exite(1).
void CheckMediumOrExit(Session& session, const std::string& distribution,
                       const std::string& toc_path, int name_variant_index);

}  // namespace installer
