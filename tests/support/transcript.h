#pragma once
// Golden transcripts: one small text file per scenario, holding the
// arguments, environment, fixture, answers, and the exact expected output,
// status and file system afterwards.
//
// A file is a list of sections, each opened by a line "== NAME":
//   == args       one argument per line
//   == env        NAME=VALUE per line (TMPDIR defaults to SCRATCH/tmp,
//                 which must hold nothing after the run)
//   == argv0      the program's own path as started (relative to SCRATCH)
//   == setup      shell commands run in SCRATCH before the program; they
//                 see $SAMPLE_MEDIUM, $SAMPLE_GZIP and $SAMPLE_SOURCE, and
//                 the functions `title TEXT`, `header MODULE FLAG TITLE` and
//                 `entry MODULE KIND FLAG TITLE VOLUME SIZE PATH`, which
//                 print table-of-contents lines in their columns
//   == input      the answers, one per line (a trailing '$' is removed, so
//                 "yes $" is the answer "yes ")
//   == stdout     the exact standard output; each line ends in '$', which
//                 stands for the newline (a last line without '$' has none)
//   == stderr     the same for the error stream (checked only when present)
//   == status     the exit status
//   == after      shell commands run in SCRATCH after the program
//   == after-stdout  their exact output, in the '$' form
// "@SCRATCH@" anywhere stands for the scratch directory's path; in stdout,
// "@NUMBER@" stands for any decimal figure (such as the free space). Lines
// starting with '#' before the first section are comments.

#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct Transcript {
  std::string name;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;
  std::string argv0;
  std::string setup;
  std::string input;
  std::string expected_stdout;
  bool check_stderr = false;
  std::string expected_stderr;
  int expected_status = 0;
  std::string after;
  std::string expected_after;
};

// Parses a transcript file; throws std::runtime_error on a malformed one.
Transcript ParseTranscript(const std::string& name, const std::string& text);

// `actual` with each figure that an "@NUMBER@" of `expected` stands for
// replaced by "@NUMBER@", so the two compare (and diff) as text.
std::string MaskNumbers(const std::string& expected, const std::string& actual);

// Replaces every "@SCRATCH@" in `text` by `scratch`.
std::string WithScratch(std::string text, const std::string& scratch);

// Runs shell `commands` in `directory` with the sample media in the
// environment; returns their standard output.
std::string RunShell(const std::string& commands, const std::string& directory);

}  // namespace testing_support
