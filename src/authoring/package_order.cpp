#include "authoring/package_order.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace installer::authoring {

std::vector<std::size_t> PackageOrder(const std::vector<std::string>& paths,
                                      const std::vector<bool>& directories) {
  // The position of the last path below each directory above a path.
  std::unordered_map<std::string, std::size_t> last_below;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    for (std::size_t slash = paths[i].rfind('/'); slash != std::string::npos && slash > 0;
         slash = paths[i].rfind('/', slash - 1))
      last_below[paths[i].substr(0, slash)] = i;
  }
  // Each entry's place: its own position, or just after the last path
  // below it, deeper directories first.
  struct Place {
    std::size_t after;
    bool moved;
    std::ptrdiff_t shallower;  // minus the depth
    std::size_t position;
  };
  std::vector<Place> places;
  places.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto below = directories[i] ? last_below.find(paths[i]) : last_below.end();
    const bool moved = below != last_below.end() && below->second > i;
    places.push_back(
        {moved ? below->second : i, moved,
         -static_cast<std::ptrdiff_t>(std::count(paths[i].begin(), paths[i].end(), '/')), i});
  }
  std::vector<std::size_t> order(paths.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&places](std::size_t a, std::size_t b) {
    const Place& x = places[a];
    const Place& y = places[b];
    return std::tie(x.after, x.moved, x.shallower, x.position) <
           std::tie(y.after, y.moved, y.shallower, y.position);
  });
  return order;
}

}  // namespace installer::authoring
