#pragma once
// Pipelines of programs whose output becomes a file: several run at once,
// and each file's SHA-256 is taken as its bytes pass through, so nothing
// written is read again.

#include <string>
#include <vector>

#include "system/command_runner.h"

namespace installer::authoring {

struct FilePipeline {
  // The programs, each argv as CommandRunner::StartProgram takes it; each
  // one's standard output feeds the next one's standard input, and the
  // last one's is written to `file`.
  std::vector<std::vector<std::string>> programs;
  // What each program does, for the message when it fails ("writing
  // 02.tar"): "PROGRAM failed WHAT".
  std::vector<std::string> doing;
  // The file made (mode 0666 less the file mode creation mask), replaced
  // when it exists.
  std::string file;
};

// Runs every pipeline of `pipelines`, at most `at_once` at a time, in their
// order, and returns the SHA-256 of each file written (64 lower-case
// hexadecimal digits), in the same order. The first failure (a program
// that does not end with status 0, a file that cannot be written) ends the
// pipelines still running, waits for them and throws AuthoringError; for
// a failing pipeline it names its last failing program, since one that
// fails makes those before it fail too. Throws Interrupted (interruption.h)
// when a signal arrives, every program waited for.
std::vector<std::string> RunFilePipelines(CommandRunner& runner,
                                          const std::vector<FilePipeline>& pipelines, int at_once);

}  // namespace installer::authoring
