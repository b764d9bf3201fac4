#pragma once
// The checksum list of a medium being written.

#include <map>
#include <string>

#include "authoring/pending_medium.h"

namespace installer::authoring {

// Writes `list_name` into `medium`: one sha256sum line for every other
// file written there so far, in byte order of their names, so that
// `sha256sum -c LIST` run in the medium checks it. A file named in `known`
// takes the checksum given there (taken as it was written); every other
// one is read. Throws AuthoringError when a file cannot be read or the list
// cannot be written.
void WriteChecksumList(const PendingMedium& medium, const std::string& list_name,
                       const std::map<std::string, std::string>& known = {});

}  // namespace installer::authoring
