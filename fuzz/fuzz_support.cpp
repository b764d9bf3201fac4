/*
 * Gives fuzz targets file, text and process helpers that share one way to stop: Require prints the
 * property and aborts. ScratchDirectory makes its directory on the first call, keeps the path in
 * process-wide state for later calls, and registers the exit handler that deletes the tree. A
 * script that fails in RunShell is reported through an empty result instead, so the caller decides
 * what it means.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "doubles/child_process.h"

namespace fuzzing {

namespace {

std::string scratch_directory;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path) == 0 ? 0 : -1;
}

void RemoveScratchDirectory() {
  // FTW_DEPTH visits a directory after its contents, since remove() fails on one that is not
  // empty. FTW_PHYS keeps the walk from following symbolic links, so a link is removed and not its
  // target.
  if (!scratch_directory.empty())
    nftw(scratch_directory.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

const std::string& ScratchDirectory() {
  if (scratch_directory.empty()) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
    pattern += "/installer-fuzz-XXXXXX";
    // mkdtemp overwrites the X's in place, so `pattern` holds the real name afterwards.
    Require(mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
    scratch_directory = pattern;
    std::atexit(RemoveScratchDirectory);
  }
  return scratch_directory;
}

void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  Require(static_cast<bool>(out), "a scratch file can be written");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Require(static_cast<bool>(in), "a scratch file can be read");
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    // "a\nb" gives "a\n" and "b"; a final newline adds no empty line.
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "\n*** property broken: %s\n", property);
  std::abort();
}

std::optional<std::string> RunShell(const std::string& script) {
  testing_support::ChildCall call;
  call.argv = {"/bin/sh", "-c", script};
  call.argv0 = "sh";
  call.environment = std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}};
  const testing_support::ChildRun run = testing_support::RunChild(call);
  if (run.status != 0) return std::nullopt;
  return run.out;
}

std::pair<std::string_view, std::string_view> SplitAt(std::string_view input,
                                                      std::string_view separator) {
  const std::size_t at = input.find(separator);
  // The null first part lets a caller tell a missing separator from one at the very start.
  if (at == std::string_view::npos) return {std::string_view(), input};
  return {input.substr(0, at), input.substr(at + separator.size())};
}

}  // namespace fuzzing
