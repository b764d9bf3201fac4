// SortIntArray and its comparison cmp1.
#include <cstdlib>

#include "selection/package_selection.h"

namespace installer {

// Sorts in place, ascending, with qsort taking the order of two elements from cmp1.
void SortIntArray(std::vector<int>& numbers) {
  if (numbers.empty()) return;
  std::qsort(numbers.data(), numbers.size(), sizeof(int), cmp1);
}

int cmp1(const void* a, const void* b) {
  const int first = *static_cast<const int*>(a);
  const int second = *static_cast<const int*>(b);
  // Compared rather than subtracted, because first - second would overflow for INT_MIN and 1.
  if (first < second) return -1;
  return first == second ? 0 : 1;
}

}  // namespace installer
