#pragma once
// Distribution discovery: finds the product directories (directories that
// hold a table of contents) below the mount point and lets the user choose
// one by its number.

#include <array>
#include <string>
#include <string_view>

namespace installer {

class Console;

// Walks `mount_directory` depth first (symbolic links followed, each
// directory once however many links lead to it, kernel file systems such as
// proc and sysfs not walked), lists the product directories found and asks
// for the product number. On return `result` holds the chosen
// directory's path (and `name_variant_index` the index of its table of
// contents), "^" when the user stepped back, or the empty text when nothing
// was found or the walk failed. A confirmed quit ends the run (exite(0)).
void ScanCD(Console& console, int mode,
            const std::array<std::string_view, 6>& toc_names,
            int& name_variant_index, const std::string& mount_directory,
            std::string& result);

}  // namespace installer
