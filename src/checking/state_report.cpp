/*
 * Turns a report on a medium's packages into JSON by appending to one string. StateJson writes the
 * outer members and calls AppendPackage for each package, in the order the report holds them. Key
 * writes a name, Field a whole member, and AppendList an array whose items are written by a
 * function passed in. Separators are fixed text chosen by the caller, so the layout does not
 * depend on the values, apart from an empty package list.
 */
#include "checking/state_report.h"

#include "checking/json_text.h"

namespace installer::checking {

namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

// `"name": ` with the name escaped.
void Key(std::string& out, const char* name) {
  AppendJsonString(out, name);
  out += ": ";
}

// `[a, b]` on one line, each item written by `append`.
template <typename Items, typename Append>
void AppendList(std::string& out, const Items& items, Append append) {
  // The separator starts empty and becomes a comma after the first item, so an empty list gives []
  // and no comma trails.
  out += '[';
  const char* comma = "";
  for (const auto& item : items) {
    out += comma;
    append(out, item);
    comma = ", ";
  }
  out += ']';
}

// Has the signature AppendList expects of its item writer, so it can be passed by name for the
// list of differing paths.
void AppendDifferent(std::string& out, const PackagePaths::Different& different) {
  out += '{';
  Key(out, "path");
  AppendJsonString(out, different.path);
  out += ", ";
  Key(out, "differs");
  AppendList(out, DifferenceWords(different.differs),
             [](std::string& to, std::string_view word) { AppendJsonString(to, word); });
  out += '}';
}

// `"name": value` (the value as JSON text) and what follows it.
void Field(std::string& out, const char* name, std::string_view value, std::string_view then) {
  // Only the name is escaped here. `value` is copied as it stands, so a string not passed through
  // JsonString would break the JSON.
  Key(out, name);
  out += value;
  out += then;
}

// Writes one element without a comma after it; the caller puts the separator before the next
// element.
void AppendPackage(std::string& out, const PackageReport& package) {
  // Fields that belong together share a line.
  constexpr std::string_view kSameLine = ", ";
  constexpr std::string_view kNextLine = ",\n      ";
  const PackagePaths& paths = package.paths;
  out += "    {\n      ";
  Field(out, "module", JsonString(package.module), kSameLine);
  Field(out, "module_number", JsonString(package.module_number), kNextLine);
  Field(out, "package", JsonString(package.package), kSameLine);
  Field(out, "number", std::to_string(package.number), kNextLine);
  Field(out, "required", Bool(package.required), kSameLine);
  Field(out, "default", Bool(package.default_taken), kSameLine);
  Field(out, "selected", Bool(package.selected), kSameLine);
  Field(out, "removal", Bool(package.removal), kNextLine);
  Field(out, "state", JsonString(StateWord(paths.state())), kNextLine);
  Field(out, "paths", std::to_string(paths.paths()), kNextLine);
  // Lists are appended straight to `out` instead of going through Field, which would need each one
  // built as a separate string first.
  Key(out, "absent");
  AppendList(out, paths.absent(),
             [](std::string& to, const std::string& path) { AppendJsonString(to, path); });
  out += kNextLine;
  Key(out, "different");
  AppendList(out, paths.different(), AppendDifferent);
  // Closes the object here because the last member is a list, with no following text of its own.
  out += "\n    }";
}

}  // namespace

std::string StateJson(const StateReport& report) {
  constexpr std::string_view kNextLine = ",\n  ";
  std::string out = "{\n  ";
  Field(out, "medium", JsonString(report.medium), kNextLine);
  Field(out, "install_dir", JsonString(report.install_dir), kNextLine);
  Field(out, "install_dir_exists", Bool(report.install_dir_exists), kNextLine);
  Field(out, "interrupted_load", Bool(report.interrupted_load), kNextLine);
  Key(out, "packages");
  // An empty list is closed on the same line; the path below would leave an empty line between the
  // brackets.
  if (report.packages.empty()) {
    out += "[]\n}\n";
    return out;
  }
  out += "[\n";
  const char* comma = "";
  for (const PackageReport& package : report.packages) {
    out += comma;
    AppendPackage(out, package);
    // Set after the first package, so two packages are joined by one comma and newline and the
    // last is followed by the closing bracket alone.
    comma = ",\n";
  }
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace installer::checking
