#pragma once
// Writes a member's headers anew, in the one form every tar reader takes
// alike: a ustar header, after a pax extended header where a value needs
// one (a long or non-ASCII name or link target, a size or id too large
// for its field, a time before 1970 or with a fraction of a second, a long
// owner name, extended attributes and ACLs). Names are written byte for
// byte (/bin/tar in the C locale takes them so, whatever their encoding).
// What an archive's own headers said in other forms never reaches the
// reader of what is written.

#include <string>

#include "medium/tar_parser.h"

namespace installer {

// The headers of `member`: its name, link target, kind, size, mode,
// owner, modification time and attributes. Its data, padded to whole
// blocks, follows them in a stream.
std::string CanonicalHeaders(const TarMember& member);

}  // namespace installer
