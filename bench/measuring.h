#pragma once
// What every benchmark does: run a program measured, take the median of a
// few runs, print a row of the table.

#include <string>
#include <vector>

#include "doubles/child_process.h"

namespace bench {

// Runs of each side, the median reported.
inline constexpr int kRepeats = 5;

// Runs argv in `directory` with `input` on standard input, measured.
testing_support::ChildRun Run(const std::vector<std::string>& argv, const std::string& directory,
                              const std::string& input);

double Median(std::vector<double> values);

// One row: what was measured, both times, their ratio and the target.
void Report(const std::string& what, double measured, double baseline, double target);

}  // namespace bench
