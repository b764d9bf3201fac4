// Placeholder body; replaced by the discovery implementation.
#include "distribution/discovery.h"

namespace installer {
void ScanCD(Console&, int, const std::array<std::string_view, 6>&, int&,
            const std::string&, std::string& result) {
  result.clear();
}
}  // namespace installer
