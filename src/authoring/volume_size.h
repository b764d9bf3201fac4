#pragma once
// Archive volumes too large to load in reasonable time: the installer's
// extractor compares every member of an archive with every name it is
// asked for, so a volume's loading time grows with the square of its
// members when a package takes them all.

#include <cstddef>
#include <ostream>

#include "authoring/table_of_contents.h"

namespace installer::authoring {

// Measured: 30,000 members of one volume load in about 4 to 9 seconds;
// 50,000 take about three times as long, 200,000 some minutes.
inline constexpr std::size_t kMembersLoadedInReasonableTime = 50000;

// Writes one warning line to `err` for each volume of `toc` that holds more
// than `limit` members.
void WarnOfLargeVolumes(const TableOfContents& toc, std::ostream& err,
                        std::size_t limit = kMembersLoadedInReasonableTime);

}  // namespace installer::authoring
