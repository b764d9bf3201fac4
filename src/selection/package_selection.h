#pragma once
// Package selection: the functions the module loop drives to build the
// selection file module by module. Every function opens the files it needs
// by name and closes them before it returns. A file that cannot be opened
// is reported on the error stream under its name and ends the run through
// exite(1).

#include <string>
#include <vector>

namespace installer {

class Console;
class ModuleIndexCache;
struct PackageChoice;
class WorkingFiles;

// Prints a newline, the distribution title (the first line from column 3,
// its newline included) and a dash for each of its characters but one.
void PrintHeader(Console& console, const std::string& toc_path);

// Fills the module file with the lines of module `n` (1 to 99), the title
// line skipped, in file order. Returns their number; 0 when the module does
// not exist. `indexes` keeps the index of the table of contents from one
// call to the next, so that the whole module loop reads the file once.
int SelectModule(Console& console, ModuleIndexCache& indexes, const std::string& toc_path,
                 const std::string& module_file, int n);

// Marks continuation lines, shows the module title when the module has
// optional packages, and asks the package question until the answer is
// valid. Returns 0 when the module file holds the entries taken, 1 when the
// user stepped back (module file unchanged).
int InstallModule(Console& console, const WorkingFiles& files, int mode, int count);

// Sets the package flag of every line that repeats the flag and title of
// the line above it (the last unmarked one) to '*'.
void MarkDuplicates(Console& console, const WorkingFiles& files, int count);

// Counts the optional packages of the module file and writes the package
// list; form 1 shows the module title, form 0 the numbered list (paged
// every 14 lines). Returns the number of optional packages.
int DisplayPackages(Console& console, const WorkingFiles& files, int form);

// Asks the package question and reduces the module file to the entries
// taken. Returns 0 when done, 1 on a step back, -1 when the answer is not a
// valid selection (the module file unchanged).
int MarkPackages(Console& console, const WorkingFiles& files, int mode, int count, int packages);

// Reduces the module file (continuation lines marked, `count` lines,
// `packages` optional packages) to the entries `choice` takes, as that
// answer to the package question does; a module without optional packages
// keeps every entry line, as it does when no question is asked. kInvalid
// is taken as kAll.
void ApplyPackageChoice(Console& console, const WorkingFiles& files, int count, int packages,
                        const PackageChoice& choice);

// Drops every entry of module `n` from the selection file.
void RemoveModule(Console& console, const WorkingFiles& files, int n);

// Appends `source` to `destination` (created when missing).
void AppendFile(Console& console, const std::string& source, const std::string& destination);
// Replaces the content of `destination` by that of `source`.
void CopyFile(Console& console, const std::string& source, const std::string& destination);

// Sorts ascending in place, with cmp1 as the comparison.
void SortIntArray(std::vector<int>& numbers);
// -1, 0 or 1 as the first integer is smaller than, equal to or larger than
// the second.
int cmp1(const void* a, const void* b);

}  // namespace installer
