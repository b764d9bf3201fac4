#pragma once
// One package of the medium against the installed tree: its paths (the
// members its entries bring), which of them are absent and which differ,
// and the state that sums them up.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "checking/path_finding.h"

namespace installer::checking {

enum class PackageState {
  kInstalled,  // every path present and as the medium has it
  kAbsent,     // no path present (also a package with no path)
  kPartial,    // some present and as the medium has them, some absent
  kDifferent,  // at least one present path differs
};

// "installed", "absent", "partial", "different".
std::string_view StateWord(PackageState state);

class PackagePaths {
 public:
  struct Different {
    std::string path;
    unsigned differs;  // Difference bits
  };

  // What was found at `path`, one of the package's paths.
  void Add(const std::string& path, const PathFinding& found);
  // `path` counted as absent without looking (no install directory).
  void AddAbsent(const std::string& path);

  std::size_t paths() const { return paths_; }
  const std::vector<std::string>& absent() const { return absent_; }
  const std::vector<Different>& different() const { return different_; }
  PackageState state() const;

 private:
  std::size_t paths_ = 0;
  std::vector<std::string> absent_;
  std::vector<Different> different_;
};

}  // namespace installer::checking
