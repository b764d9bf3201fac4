#pragma once
// The archive of one archive volume, read once: the table of contents'
// entries against its members, the members unsafe to extract as root, its
// checksum, and an installed tree against its members.

#include <string>
#include <vector>

#include "checking/installed_comparison.h"
#include "checking/product_links.h"
#include "checking/report.h"
#include "checking/toc_check.h"

namespace installer::checking {

struct VolumeCheck {
  std::string archive;                       // the archive's path
  int fd = -1;                               // the archive, open on a regular file
  std::vector<const CheckedEntry*> entries;  // the entries of its volume
  std::string toc_name;                      // for "FILE:LINE"
  bool compressed_medium = false;            // the installer reads it through gunzip
  bool checksum = false;                     // compute the archive's checksum
  InstalledComparison* installed = nullptr;  // compare the installed tree too
  ProductLinks* product = nullptr;           // gathers what loading extracts
};

// Reads the archive once and reports. Returns its checksum when asked for
// and read, else empty.
std::string CheckVolume(const VolumeCheck& check, Report& report);

}  // namespace installer::checking
