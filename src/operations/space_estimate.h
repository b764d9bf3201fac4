#pragma once
// The space estimate before loading: what the selection needs and what the
// install directory's file system offers, in kilobytes, 64 bits wide.

#include <cstdint>
#include <string>

namespace installer {

class Console;
class SystemQuery;

// Sum over the selection file of (size / 1024) + 1 kilobytes per entry.
// Ends the run through exite(1) when the file cannot be opened.
std::int64_t CalculateSize(Console& console, const std::string& selection_file);

// Free space of the file system of `directory` in kilobytes: blocks (free
// blocks for the super-user, available ones for others) shifted right by 10
// times the unit (fragment size, or block size when that is 0). Ends the
// run through exite(1) when the file system cannot be queried.
std::uint64_t KBAvailable(Console& console, SystemQuery& system, const std::string& directory);

}  // namespace installer
