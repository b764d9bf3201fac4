// MarkPackages: the package question, and the module file reduced to the
// entries the answer takes.
#include <cerrno>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/file_failure.h"
#include "console/question.h"
#include "medium/line_reader.h"
#include "medium/toc_entry.h"
#include "selection/package_answer.h"
#include "selection/package_selection.h"
#include "selection/selection_files.h"
#include "system/file_access.h"
#include "system/working_files.h"

namespace installer {

namespace {

std::string DefaultAnswer(Console& console, const std::string& module_file) {
  LineReader in(module_file, ExitOnFailure(console));
  std::string header;
  in.Next(header);
  return toc::PackageFlag(header) == 'A' ? "all" : "none";
}

// Reduces the module file in place. The lines kept are a subsequence of
// the lines read, in order, so every byte is written at or before the
// place it was read from, and only over bytes already read: the result is
// the one writing the lines to TMP and copying TMP back would give, at a
// third of the cost.
struct Reduction {
  Reduction(Console& console, const WorkingFiles& files)
      : in(console, files.MOD()), out(console, files.MOD(), OutputFile::Mode::kReplace) {}
  InputLines in;
  OutputFile out;
};

void KeepEntryLines(Console& console, const WorkingFiles& files, int count) {
  Reduction r(console, files);
  std::string_view line;
  for (int i = 0; i < count && r.in.Next(line); ++i)
    if (!toc::IsModuleHeader(line)) r.out.Write(line);
  r.out.Close();
}

void KeepNothing(Console& console, const WorkingFiles& files) {
  Reduction r(console, files);
  r.out.Close();
}

// Required lines, and the chosen optional packages with their continuation
// lines. A continuation line goes with the line it continues: the optional
// package line above it, or a required line (adjacent required lines of one
// title become a line and its continuation). Continuation lines before any
// optional package line stand with the required lines and are taken too.
void KeepNumbered(Console& console, const WorkingFiles& files, const std::vector<int>& wanted) {
  Reduction r(console, files);
  int optional_lines = 0;
  std::size_t next = 0;
  bool taken = true;
  std::string_view line;
  while (r.in.Next(line)) {
    if (toc::IsModuleHeader(line)) continue;
    switch (toc::PackageFlag(line)) {
      case 'R':
        taken = true;
        r.out.Write(line);
        break;
      case 'O':
        ++optional_lines;
        taken = next < wanted.size() && optional_lines == wanted[next];
        if (taken) {
          ++next;
          r.out.Write(line);
        }
        break;
      case '*':
        if (taken) r.out.Write(line);
        break;
      default:
        // Outside the format: not counted as a package, never taken.
        break;
    }
  }
  r.out.Close();
}

// TMP, left by MarkDuplicates, goes once the module file is reduced.
void Finish(Console& console, const WorkingFiles& files) {
  if (UnlinkFile(files.TMP()) != 0 && errno != ENOENT) {
    ExitOnFileError(console, files.TMP());
  }
}
}  // namespace

int MarkPackages(Console& console, const WorkingFiles& files, int mode, int count, int packages) {
  if (packages == 0) {
    ApplyPackageChoice(console, files, count, packages,
                       PackageChoice{PackageChoice::Kind::kAll, {}});
    return 0;
  }
  for (;;) {
    const std::string default_answer = DefaultAnswer(console, files.MOD());
    const Answered answered = Ask(console, Question{ForMode(MessageId::kPackagePromptLoad, mode),
                                                    " [" + default_answer + "] "});
    switch (answered.reply) {
      case Reply::kQuitDeclined:
        continue;
      case Reply::kStepBack:
        return 1;
      case Reply::kHelp:
        console << '\n';
        console.nprintf(ForMode(MessageId::kPackageHelpLoad, mode));
        DisplayPackages(console, files, 0);
        console << '\n';
        console.nprintf(MessageId::kHowToAnswer);
        continue;
      default:
        break;
    }
    const PackageChoice choice = ReadPackageAnswer(answered.text, default_answer, packages);
    if (choice.kind == PackageChoice::Kind::kInvalid) return -1;
    ApplyPackageChoice(console, files, count, packages, choice);
    return 0;
  }
}

void ApplyPackageChoice(Console& console, const WorkingFiles& files, int count, int packages,
                        const PackageChoice& choice) {
  switch (packages == 0 ? PackageChoice::Kind::kAll : choice.kind) {
    case PackageChoice::Kind::kInvalid:
    case PackageChoice::Kind::kAll:
      KeepEntryLines(console, files, count);
      break;
    case PackageChoice::Kind::kNone:
      KeepNothing(console, files);
      break;
    case PackageChoice::Kind::kNumbers:
      KeepNumbered(console, files, choice.numbers);
      break;
  }
  Finish(console, files);
}

}  // namespace installer
