/*
 * Follows one module through its lines, remembering the flag and title by which a continuation is
 * recognised, and the kind and first line of the package above. Add must get the lines in file
 * order, since each is judged against the state the earlier ones left. Findings gather in the
 * object until the caller takes them.
 */
#include "checking/module_lines.h"

#include "medium/package_catalogue.h"
#include "medium/toc_entry.h"

namespace installer::checking {

namespace {

// Package flag, separator and title: what the selection compares to find
// continuation lines.
std::string_view FlagAndTitle(std::string_view line) { return toc::Span(line, 5, 56); }

}  // namespace

// Pads to two digits: 7 becomes "07", 12 stays "12".
ModuleLines::ModuleLines(int module, const std::string& name)
    : number_((module < 10 ? "0" : "") + std::to_string(module)), name_(name) {}

std::size_t ModuleLines::Add(std::string_view line, std::size_t line_number) {
  // Zero stands for no line seen yet, so line numbers must start at 1. The first line is treated
  // as the header even when it is not one: it opens no package and returns 0.
  if (first_line_ == 0) {
    first_line_ = line_number;
    first_number_ = std::string(toc::ModuleNumber(line));
    if (!toc::IsModuleHeader(line))
      findings_.Problem(At(name_, line_number),
                        "the first line of module " + number_ +
                            " is not its module header: the installer takes it as one");
    // A selection file splits its lines at the first tab.
    if (TrimBlanks(toc::WithoutNewline(toc::TextFrom7(line))).find('\t') !=
        std::string_view::npos)
      findings_.Problem(At(name_, line_number),
                        "the title of module " + number_ +
                            " holds a tab: a selection file (install --selection, checkmedium "
                            "--selection) ends a module title at its first tab, so it can "
                            "never name this module");
    reference_ = std::string(FlagAndTitle(line));
    return 0;
  }
  // Leaves the reference, the kind above and the package as they were, so lines after a second
  // header still join the package before it.
  if (toc::IsModuleHeader(line)) {
    findings_.Problem(At(name_, line_number),
                      "a second module header for module " + number_ +
                          ": the installer shows the first one's title only");
    return 0;
  }
  char flag = toc::PackageFlag(line);
  // The selection marks a line with the flag and title of the line
  // above as that line's continuation.
  if (FlagAndTitle(line) == reference_ && line.size() > 5 && line[5] != '\n') {
    if (flag == 'R')
      findings_.Problem(At(name_, line_number),
                        "a required line with the title of the required line above: "
                        "the installer reads it as a continuation line, which removal "
                        "deletes; give it a title of its own");
    // Treated as '*' from here on, so the package stays open: with the same 'O' line at 10 and 11,
    // both calls return 10.
    flag = '*';
  } else {
    reference_.assign(FlagAndTitle(line));
  }
  switch (flag) {
    case 'O':
      above_ = Above::kOptional;
      package_ = line_number;
      break;
    case 'R':
      above_ = Above::kRequired;
      package_ = line_number;
      break;
    case '*':
      // With no package above, the line counts as its own package. above_ stays kNothing, so a
      // further '*' line gets its own number too.
      if (above_ == Above::kNothing) package_ = line_number;
      // The findings below are for lines that carry '*' themselves, not for those given it by the
      // comparison above.
      if (toc::PackageFlag(line) != '*') break;
      if (above_ == Above::kNothing)
        findings_.Problem(At(name_, line_number),
                          "a continuation line with no optional package line above it "
                          "in module " +
                              number_ +
                              ": it is never listed and is taken with the required lines");
      else if (above_ == Above::kRequired)
        findings_.Problem(At(name_, line_number),
                          "a continuation line below a required line: taken as "
                          "required, yet removal deletes it");
      break;
    default:
      // A '*' line below such a package joins it without a finding.
      above_ = Above::kOther;
      package_ = line_number;
      break;
  }
  return package_;
}

}  // namespace installer::checking
