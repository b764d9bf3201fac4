/*
 * Reads test transcripts, adjusts texts for comparison and runs their shell commands.
 * ParseTranscript first gathers lines by section, then converts each section into fields of a
 * Transcript. WithScratch puts a real directory in place of its marker, while MaskNumbers does the
 * reverse for figures, putting markers into the actual output. RunShell runs commands in a given
 * directory and returns what they print.
 */
#include "support/transcript.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "support/scratch.h"

namespace testing_support {

namespace {
// Only a line ending in '$' gets a newline; others run on into the next. So "a$" and "b" give "a",
// a newline and "b" with no newline after it, which lets a transcript state how output ends.
std::string DollarText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!line.empty() && line.back() == '$')
      text += line.substr(0, line.size() - 1) + "\n";
    else
      text += line;
  }
  return text;
}
}  // namespace

Transcript ParseTranscript(const std::string& name, const std::string& text) {
  Transcript t;
  t.name = name;
  std::map<std::string, std::vector<std::string>> sections;
  std::string current;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("== ", 0) == 0) {
      current = line.substr(3);
      // Creates the entry even if no lines follow, so an empty stderr section still turns on the
      // check and expects no output. A repeated section adds to the earlier one.
      sections[current];
      continue;
    }
    if (current.empty()) continue;  // comments before the first section
    sections[current].push_back(line);
  }
  // The map yields sections by name, not in file order, so no branch may depend on another having
  // run.
  for (const auto& [section, lines] : sections) {
    if (section == "args") {
      t.arguments = lines;
    } else if (section == "env") {
      for (const std::string& l : lines) {
        // Splits at the first '=', so A=b=c sets A to b=c.
        const auto eq = l.find('=');
        if (eq == std::string::npos) throw std::runtime_error(name + ": env line " + l);
        t.environment[l.substr(0, eq)] = l.substr(eq + 1);
      }
    } else if (section == "argv0") {
      t.argv0 = lines.empty() ? "" : lines[0];
    } else if (section == "setup" || section == "after") {
      std::string commands;
      for (const std::string& l : lines) commands += l + "\n";
      (section == "setup" ? t.setup : t.after) = commands;
    } else if (section == "input") {
      for (std::string l : lines) {
        // Here the '$' is optional and only guards trailing blanks; each input line gets its
        // newline either way.
        if (!l.empty() && l.back() == '$') l.pop_back();
        t.input += l + "\n";
      }
    } else if (section == "stdout") {
      t.expected_stdout = DollarText(lines);
    } else if (section == "stderr") {
      t.check_stderr = true;
      t.expected_stderr = DollarText(lines);
    } else if (section == "after-stdout") {
      t.expected_after = DollarText(lines);
    } else if (section == "status") {
      t.expected_status = lines.empty() ? 0 : std::stoi(lines[0]);
    } else {
      throw std::runtime_error(name + ": unknown section " + section);
    }
  }
  return t;
}

// Returns the actual text with a marker wherever the expected text has one, ready to compare with
// it. Expected "took @NUMBER@ s" and actual "took 1.5 s" give "took @NUMBER@ s".
std::string MaskNumbers(const std::string& expected, const std::string& actual) {
  const std::string marker = "@NUMBER@";
  std::string masked;
  std::size_t e = 0, a = 0;
  for (std::size_t at = expected.find(marker); at != std::string::npos;
       at = expected.find(marker, e)) {
    // The text before the marker must match for the figure to be found.
    const std::string before = expected.substr(e, at - e);
    // On a mismatch the rest of the actual text is kept as it is, so the difference shows up in
    // the comparison.
    if (actual.compare(a, before.size(), before) != 0) break;
    masked += before + marker;
    a += before.size();
    e = at + marker.size();
    while (a < actual.size() &&
           (std::isdigit(static_cast<unsigned char>(actual[a])) || actual[a] == '.'))
      ++a;
  }
  return masked + actual.substr(a);
}

std::string WithScratch(std::string text, const std::string& scratch) {
  const std::string marker = "@SCRATCH@";
  // The search resumes after the inserted path, so a path that contained the marker would not be
  // expanded again.
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + scratch.size()))
    text.replace(at, marker.size(), scratch);
  return text;
}

std::string RunShell(const std::string& commands, const std::string& directory) {
  // Must outlive the shell, which reads its script from here; the directory is removed on return.
  ScratchDir holder;
  // Table-of-contents lines in their columns, for setups:
  //   title TEXT; header MODULE FLAG TITLE; entry MODULE KIND FLAG TITLE VOLUME SIZE PATH
  const std::string functions =
      "title() { printf '   %s\\n' \"$1\"; }\n"
      "header() { printf '%02d * %s %s\\n' \"$1\" \"$2\" \"$3\"; }\n"
      "entry() { printf '%02d %s %s %-54s    %-2s %-12s%s\\n' \"$@\"; }\n";
  // With set -e the first failing command, a failed cd included, ends the script.
  WriteFile(holder / "script", "set -e\ncd \"$1\"\n" + functions + commands);
  const std::string command = std::string("SAMPLE_MEDIUM='") + SAMPLE_MEDIUM_DIR +
                              "' SAMPLE_GZIP='" + SAMPLE_MEDIUM_DIR + "-gzip' SAMPLE_SOURCE='" +
                              SAMPLE_SOURCE_DIR + "' /bin/sh '" + (holder / "script") + "' '" +
                              directory + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen");
  std::string output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // pclose waits for the shell and gives a wait status, not the plain exit code: on Linux, exit 1
  // shows as 256. Appending it makes a failed setup visible in the returned text.
  const int status = pclose(pipe);
  if (status != 0) output += "[shell status " + std::to_string(status) + "]\n";
  return output;
}

}  // namespace testing_support
