/*
 * Starts a program for a test and explains mismatched output. RunProgram copies a ProgramCall into
 * a ChildCall and the child's result into a ProgramRun. Diff splits both texts into lines, fills a
 * table of match lengths from the ends, then walks it from the starts.
 */
#include "support/program_runner.h"

#include <algorithm>
#include <sstream>

#include "doubles/child_process.h"

namespace testing_support {

ProgramRun RunProgram(const ProgramCall& call) {
  ChildCall child;
  child.argv.push_back(call.program);
  child.argv.insert(child.argv.end(), call.arguments.begin(), call.arguments.end());
  child.argv0 = call.argv0;
  child.directory = call.directory;
  child.environment = call.environment;
  child.input = call.input;
  child.timeout_seconds = call.timeout_seconds;
  const ChildRun done = RunChild(child);
  return ProgramRun{done.out, done.err, done.status, done.timed_out};
}

namespace {
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  // Without this mark, texts differing only in a final newline would split into equal lines and
  // the diff would show no change.
  if (!text.empty() && text.back() != '\n') lines.back() += "\\ (no newline)";
  return lines;
}
}  // namespace

std::string Diff(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  // A plain longest-common-subsequence diff; transcripts are short.
  const auto a = Lines(expected), b = Lines(actual);
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
  // Each cell needs its neighbours at i + 1 and j + 1, hence the backward loops; the extra row and
  // column stay 0 for an exhausted side.
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  std::ostringstream diff;
  diff << "--- expected\n+++ actual\n";
  size_t i = 0, j = 0;
  // On a tie the added line goes first: x against y prints "+ y|", then "- x|". The bar makes
  // trailing blanks visible.
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      diff << "  " << a[i] << "|\n";
      ++i, ++j;
    } else if (j < m && (i == n || lcs[i][j + 1] >= lcs[i + 1][j])) {
      diff << "+ " << b[j++] << "|\n";
    } else {
      diff << "- " << a[i++] << "|\n";
    }
  }
  return diff.str();
}

}  // namespace testing_support
