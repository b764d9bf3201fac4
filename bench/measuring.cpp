/*
 * Starts the measured children and turns their repeated timings into one row of the table.
 */
#include "measuring.h"

#include <algorithm>
#include <cstdio>

namespace bench {

testing_support::ChildRun Run(const std::vector<std::string>& argv, const std::string& directory,
                              const std::string& input) {
  testing_support::ChildCall call;
  call.argv = argv;
  call.directory = directory;
  call.input = input;
  return testing_support::RunChild(call);
}

// Sorts its own copy, so the caller's order stays. Needs at least one value; five give the third
// smallest, an even count the upper of the two middle ones.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Report(const std::string& what, double measured, double baseline, double target) {
  std::printf("%-58s %8.3f s %8.3f s %6.2f  (target <= %.2f)\n", what.c_str(), measured, baseline,
              measured / baseline, target);
  std::fflush(stdout);
}

}  // namespace bench
