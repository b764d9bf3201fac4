/*
 * Produces the JSON state of a medium's packages in an install directory. The constructor fills in
 * the report's own fields, Prepare reads the catalogue and selection and creates the package
 * states, Observe passes the comparison's findings to them, and Write prints the result. Prepare
 * must succeed before a finding arrives or Write runs, because both dereference the states it
 * creates.
 */
#include "checking/state_mode.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "checking/exit_status.h"
#include "medium/package_catalogue.h"
#include "medium/selection_by_title.h"

namespace installer::checking {

// With /home/u as current directory, a/../b/ becomes /home/u/b. If making the path absolute fails,
// it is normalized as given and may stay relative. The root keeps its slash.
std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

StateMode::StateMode(const std::string& medium_dir, const std::string& install_dir,
                     bool install_dir_exists, bool interrupted_load) {
  report_.medium = AbsolutePath(medium_dir);
  report_.install_dir = AbsolutePath(install_dir);
  report_.install_dir_exists = install_dir_exists;
  report_.interrupted_load = interrupted_load;
}

std::optional<int> StateMode::Prepare(const std::string& toc, const std::string& selection,
                                      const std::vector<CheckedEntry>& entries,
                                      std::ostream& err) {
  const std::optional<PackageCatalogue> catalogue = ReadPackageCatalogue(toc);
  if (!catalogue) {
    err << "checkmedium: " << toc << ": " << std::strerror(errno) << '\n';
    return kCannotCheck;
  }
  // Each module's default choice stands unless a selection file replaces the whole list below.
  std::vector<ModuleChoice> choices;
  for (const CatalogueModule& module : catalogue->modules)
    choices.push_back(DefaultChoice(module));
  // Without a selection file there is no removal: it needs one.
  std::vector<ModuleChoice> removal_choices;
  if (!selection.empty()) {
    const std::string name = SelectionFileName(selection);
    const std::optional<std::string> text = ReadSelectionText(selection);
    if (!text) {
      err << "checkmedium: " << name << ": " << std::strerror(errno) << '\n';
      return kFound;
    }
    const ParsedSelection parsed = ParseSelection(*text, name);
    ResolvedSelection resolved = ResolveSelection(*catalogue, parsed.lines, name);
    // Errors of both steps are printed before giving up, so one run shows them together.
    if (!parsed.errors.empty() || !resolved.errors.empty()) {
      for (const std::string& error : parsed.errors) err << "checkmedium: " << error << '\n';
      for (const std::string& error : resolved.errors) err << "checkmedium: " << error << '\n';
      return kFound;
    }
    choices = std::move(resolved.modules);
    // Resolved anew for removal, where a module the lines do not name gives nothing.
    removal_choices =
        ResolveSelection(*catalogue, parsed.lines, name, SelectionUse::kRemoval).modules;
  }
  states_.emplace(*catalogue, choices, removal_choices, entries);
  return std::nullopt;
}

void StateMode::Observe(InstalledComparison& comparison) {
  // The callback keeps a pointer to this object, which must therefore outlive its use by the
  // comparison.
  comparison.Observe([this](const InstalledComparison::Tags& tags, const std::string& member,
                            const PathFinding& found) { states_->Found(tags, member, found); });
}

void StateMode::Write(std::ostream& out) {
  // Moves the packages out of the states, so this belongs at the end.
  report_.packages = std::move(states_->packages());
  out << StateJson(report_);
}

}  // namespace installer::checking
