// Placeholder bodies; replaced by the package selection implementation.
#include "distribution/package_selection.h"

namespace installer {
void PrintHeader(Console&, const std::string&) {}
// Returns 0 without opening either path, so both files keep what they held and nothing is reported
// on the console.
int SelectModule(Console&, const std::string&, const std::string&, int) { return 0; }
int InstallModule(Console&, const WorkingFiles&, int, int) { return 0; }
void MarkDuplicates(Console&, const WorkingFiles&, int) {}
int DisplayPackages(Console&, const WorkingFiles&, int) { return 0; }
// Returns 0 and leaves the working files as they are, whatever the three numbers.
int MarkPackages(Console&, const WorkingFiles&, int, int, int) { return 0; }
void RemoveModule(Console&, const WorkingFiles&, int) {}
void AppendFile(Console&, const std::string&, const std::string&) {}
void CopyFile(Console&, const std::string&, const std::string&) {}
// Leaves the numbers in the order given.
void SortIntArray(std::vector<int>&) {}
int cmp1(const void*, const void*) { return 0; }
}  // namespace installer
