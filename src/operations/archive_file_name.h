#pragma once
// The file name of an archive on the medium, as the extractor opens it.

#include <string>

#include "operations/extraction_command.h"

namespace installer {

// The name, in the distribution directory, of the archive of `volume`
// under `naming`: the file an extraction command reads (02.tar;1 where
// the command writes 02.tar\;1; 02tar.z on a compressed medium).
std::string ArchiveFileName(const ArchiveNaming& naming, const std::string& volume);

}  // namespace installer
