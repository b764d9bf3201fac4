// Placeholder bodies; replaced by the operations implementation.
#include "operations/loading.h"
#include "operations/removal.h"
#include "operations/space_estimate.h"
#include "operations/verification.h"

namespace installer {
// The result is 0 for every path; nothing is looked up or printed.
std::int64_t CalculateSize(Console&, const std::string&) { return 0; }
std::uint64_t KBAvailable(Console&, SystemQuery&, const std::string&) { return 0; }
// Like the two after it, returns at once: no program is started and nothing is written to the
// console.
void RunTAR(Console&, CommandRunner&, const std::string&, const std::string&, int, bool) {}
void RunVER(Console&, const std::string&, const std::string&, const std::string&) {}
void RunREM(Console&, CommandRunner&, const std::string&, bool) {}
}  // namespace installer
