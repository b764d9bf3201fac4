#pragma once
// Helpers shared by the fuzz targets: a private scratch directory per
// process, whole-file reads and writes, a property check that stops the
// fuzzer, and a command interpreter run whose output is captured.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "doubles/test_console.h"

namespace fuzzing {

// An in-process terminal: answers from a string, output into strings, the
// English table active.
using Terminal = testing_support::TestConsole;

// A directory of this process alone ("installer-fuzz-XXXXXX" under TMPDIR
// or /tmp), made on first use and removed with its contents at exit.
const std::string& ScratchDirectory();

// Replaces the content of `path`; aborts when it cannot.
void WriteFile(const std::string& path, std::string_view content);
// The whole content of `path`; aborts when it cannot be read.
std::string ReadFile(const std::string& path);
// Lines of `text`, each with its newline when it had one.
std::vector<std::string> SplitLines(std::string_view text);

// Reports a broken property with the input's size and aborts, so that
// libFuzzer keeps the input as a crash.
void Require(bool holds, const char* property);

// Runs `/bin/sh -c script` with an empty environment but PATH, stdin from
// /dev/null, and returns what it wrote on standard output; nullopt when it
// did not end normally with status 0.
std::optional<std::string> RunShell(const std::string& script);

// Splits fuzz input at the first occurrence of `separator`: the part before
// it and the part after it. Without the separator the whole input is the
// second part.
std::pair<std::string_view, std::string_view> SplitAt(std::string_view input,
                                                      std::string_view separator);

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzzing
