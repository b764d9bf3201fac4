// Package selection over arbitrary module files, tables of contents and
// answers: the module file functions one by one, then the module loop as
// the dialogue drives it. The run ends normally, or through the orderly
// exit at the end of the answers or on a confirmed quit; never with a file
// error, and never with a module file or selection file that holds a line
// the table of contents did not give.
//
// A NUL byte ends the text of a line for every reader, and the line break
// after it is lost, so such a line runs into the next one when it is
// written again; the checks on line structure hold only without NUL bytes.
//
// Input: the answers, a line "%%", then the content (used both as a module
// file and as a table of contents). Without the "%%" line the first line
// is the answers. The mode is 1 + the input size modulo 3.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "console/exit.h"
#include "fuzz_support.h"
#include "medium/line_reader.h"
#include "medium/toc_entry.h"
#include "selection/module_index_cache.h"
#include "selection/package_answer.h"
#include "selection/package_selection.h"
#include "selection/selection_files.h"
#include "system/working_files.h"

namespace {

using fuzzing::Require;
namespace toc = installer::toc;

const installer::WorkingFiles& Files() {
  static const std::unique_ptr<installer::WorkingFiles> files = [] {
    std::string error;
    auto made = installer::WorkingFiles::Create(fuzzing::ScratchDirectory(), &error);
    Require(made != nullptr, "the working files can be made");
    return made;
  }();
  return *files;
}

// A fresh start for every input: none of the working files exists.
void RemoveWorkingFiles(const installer::WorkingFiles& files) {
  for (const std::string* path :
       {&files.TMP(), &files.MOD(), &files.TMP2(), &files.TMP3(), &files.PAK()})
    std::remove(path->c_str());
}

bool Exists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file != nullptr) std::fclose(file);
  return file != nullptr;
}

// The lines of a file as every reader of the installer sees them.
std::vector<std::string> Lines(const std::string& path) {
  installer::LineReader reader(path);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  return lines;
}

// `part` is `whole` with some lines left out.
bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t at = 0;
  for (const std::string& line : part) {
    while (at < whole.size() && whole[at] != line) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

// A file error is reported on the error stream before the orderly exit;
// the end of the answers and a confirmed quit report nothing there.
void CheckOrderlyEnd(const fuzzing::Terminal& terminal) {
  Require(terminal.err.str().empty(), "no working file fails to open");
}

void CheckPackageAnswer(const std::string& answer) {
  for (int packages : {0, 3, 20}) {
    const installer::PackageChoice choice = installer::ReadPackageAnswer(answer, "all", packages);
    if (choice.kind != installer::PackageChoice::Kind::kNumbers) continue;
    Require(!choice.numbers.empty(), "a list names at least one package");
    for (std::size_t i = 0; i < choice.numbers.size(); ++i) {
      Require(choice.numbers[i] >= 1 && choice.numbers[i] <= packages,
              "package numbers lie between 1 and the package count");
      Require(i == 0 || choice.numbers[i - 1] < choice.numbers[i],
              "package numbers are ascending and distinct");
    }
  }
}

void CheckPrintHeader(const std::string& toc_path) {
  fuzzing::Terminal terminal;
  installer::PrintHeader(terminal.console, toc_path);
  const std::vector<std::string> lines = Lines(toc_path);
  const std::string title =
      lines.empty() ? "" : std::string(toc::From(lines[0], toc::kDistributionTitleColumn));
  const std::string dashes(title.size() > 1 ? title.size() - 1 : 0, '-');
  Require(terminal.out.str() == "\n" + title + dashes + "\n",
          "the title is printed with one dash fewer than its characters");
}

// The module file functions on `content` taken as the module file.
void ModuleFileSteps(const installer::WorkingFiles& files, const std::string& answers,
                     std::string_view content, int mode, bool whole_lines) {
  fuzzing::WriteFile(files.MOD(), content);
  const std::vector<std::string> original = Lines(files.MOD());
  const int count = static_cast<int>(original.size());

  fuzzing::Terminal terminal(answers);
  try {
    installer::MarkDuplicates(terminal.console, files, count);
    const std::vector<std::string> marked = Lines(files.MOD());
    Require(!whole_lines || marked.size() == original.size(), "marking keeps every line");
    for (std::size_t i = 0; whole_lines && i < marked.size(); ++i) {
      std::string unmarked = marked[i];
      if (i > 0 && unmarked.size() > 5 && unmarked[5] == '*') unmarked[5] = original[i][5];
      Require(unmarked == original[i], "marking changes only the package flag");
    }

    const int packages = installer::DisplayPackages(terminal.console, files, 1);
    Require(!Exists(files.TMP2()), "the package list is deleted after showing it");
    {
      // The full list, every page taken: packages 1, 2, ... in order. A
      // title that ends with its line's newline takes two lines.
      fuzzing::Terminal lister(std::string(packages / 7 + 1, '\n'));
      Require(installer::DisplayPackages(lister.console, files, 0) == packages,
              "both forms count the same packages");
      std::size_t at = 0;
      for (int k = 1; k <= packages; ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "%4d ", k);
        at = lister.out.str().find(number, at);
        Require(at != std::string::npos, "the full list shows every package in order");
      }
    }

    for (int round = 0; round < 64; ++round) {
      const int result = installer::MarkPackages(terminal.console, files, mode, count, packages);
      const std::vector<std::string> after = Lines(files.MOD());
      if (result != 0) {
        Require(result == 1 || result == -1, "the package question gives 0, 1 or -1");
        Require(after == marked, "a step back or an invalid answer leaves the module file");
        if (result == 1) break;
        continue;
      }
      Require(IsSubsequence(after, marked), "the reduced module file keeps lines in order");
      bool all_required = true;
      for (const std::string& line : after)
        Require(!toc::IsModuleHeader(line), "the reduced module file has no module header");
      for (const std::string& line : marked)
        if (!toc::IsModuleHeader(line) && toc::PackageFlag(line) == 'R')
          all_required = all_required && IsSubsequence({line}, after);
      Require(after.empty() || all_required,
              "a module not answered none keeps every required line");
      Require(!Exists(files.TMP()), "the scratch file is deleted after reducing");
      break;
    }
  } catch (const installer::ExitRequest&) {
    CheckOrderlyEnd(terminal);
  }
}

// The module loop of the dialogue over `toc_path`: select, install,
// append; a step back drops the previous module and asks it again.
void ModuleLoop(const installer::WorkingFiles& files, const std::string& answers,
                const std::string& toc_path, int mode, bool whole_lines) {
  std::remove(files.PAK().c_str());
  fuzzing::Terminal terminal(answers);
  installer::ModuleIndexCache indexes;
  try {
    int n = 1;
    for (int round = 0; round < 400 && n <= 99; ++round) {
      const std::string key = installer::ModuleKey(n);
      const int count =
          installer::SelectModule(terminal.console, indexes, toc_path, files.MOD(), n);
      const std::vector<std::string> module = Lines(files.MOD());
      Require(!whole_lines || static_cast<int>(module.size()) == count,
              "the count is the module's lines");
      for (const std::string& line : module)
        Require(!whole_lines || toc::IsModule(line, key),
                "the module file holds the module's lines only");
      if (count == 0) break;
      if (installer::InstallModule(terminal.console, files, mode, count) == 0) {
        installer::AppendFile(terminal.console, files.MOD(), files.PAK());
        ++n;
      } else if (n == 1) {
        break;
      } else {
        --n;
        installer::RemoveModule(terminal.console, files, n);
        for (const std::string& line : Lines(files.PAK()))
          Require(!toc::IsModule(line, installer::ModuleKey(n)),
                  "a step back drops the previous module from the selection");
      }
    }
    for (const std::string& line : Lines(files.PAK()))
      Require(!toc::IsModuleHeader(line), "the selection file holds no module header");
  } catch (const installer::ExitRequest&) {
    CheckOrderlyEnd(terminal);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzzing::AsText(data, size);
  auto [answers, content] = fuzzing::SplitAt(input, "%%\n");
  if (answers.data() == nullptr) std::tie(answers, content) = fuzzing::SplitAt(input, "\n");
  const int mode = 1 + static_cast<int>(size % 3);

  const installer::WorkingFiles& files = Files();
  RemoveWorkingFiles(files);
  CheckPackageAnswer(std::string(answers.substr(0, answers.find('\n'))));

  const bool whole_lines = content.find('\0') == std::string_view::npos;
  ModuleFileSteps(files, std::string(answers), content, mode, whole_lines);

  const std::string toc_path = fuzzing::ScratchDirectory() + "/01.toc";
  fuzzing::WriteFile(toc_path, content);
  CheckPrintHeader(toc_path);
  ModuleLoop(files, std::string(answers), toc_path, mode, whole_lines);
  return 0;
}
