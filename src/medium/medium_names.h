#pragma once
// The names of the files on a medium, each a constant table in one place.

#include <array>
#include <string_view>

namespace installer {

// The six names of the table of contents, tried in this order; the position
// of the one found is the name variant index.
inline constexpr std::array<std::string_view, 6> kTocNames = {"01.toc", "01.toc;1", "01.toc-1",
                                                              "01.TOC", "01.TOC;1", "01.TOC-1"};

// The archive suffix of each name variant index, as written into an
// extraction command: the backslash makes the semicolon part of the word,
// so the file on the medium is named without it (02.tar;1).
inline constexpr std::array<std::string_view, 6> kArchiveSuffixes = {".tar", ".tar\\;1", ".tar-1",
                                                                     ".TAR", ".TAR\\;1", ".TAR-1"};

// The file names the suffixes stand for on the medium.
inline constexpr std::array<std::string_view, 6> kArchiveFileSuffixes = {
    ".tar", ".tar;1", ".tar-1", ".TAR", ".TAR;1", ".TAR-1"};

// The probe names of a medium whose archives are gzip-compressed; the first
// that opens decides the ending of every compressed archive (its name
// without the leading "02").
inline constexpr std::array<std::string_view, 3> kCompressedProbes = {"02tar.z", "02tar.Z",
                                                                      "02TAR.Z"};

// The version ending of each name variant's table of contents ("", ";1" or
// "-1"): compressed archives on a medium presented with version numbers
// carry the same ending (02TAR.Z;1). As written into an extraction command,
// with the semicolon escaped as in kArchiveSuffixes, and as the file name
// holds it.
inline constexpr std::array<std::string_view, 6> kVersionEndings = {"", "\\;1", "-1",
                                                                    "", "\\;1", "-1"};
inline constexpr std::array<std::string_view, 6> kVersionFileEndings = {"", ";1", "-1",
                                                                        "", ";1", "-1"};

// The name variant index of the table of contents in `directory` (the first
// of kTocNames that opens for reading there as OpenForReading opens it: a
// FIFO or a device does not), or -1 when none opens.
int FindTocName(const std::string_view directory);

// The name variant index of a table of contents named on the command line:
// its own file name's position in kTocNames, else 0 (".tar").
int NameVariantOfPath(std::string_view toc_path);

}  // namespace installer
