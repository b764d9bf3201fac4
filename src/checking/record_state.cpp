/*
 * Turns a report on recorded packages into JSON by appending to one string. RecordStateJson lays
 * out the outer object and calls AppendPackage for each package; both write their members through
 * Field. Field copies a value as it stands, so strings must first pass through JsonString, while
 * numbers, booleans and finished lists go in directly.
 */
#include "checking/record_state.h"

#include "checking/json_text.h"
#include "record/difference.h"

namespace installer::checking {

namespace {

constexpr std::string_view kSameLine = ", ";

const char* Bool(bool value) { return value ? "true" : "false"; }

// `then` is the text after the value: a separator, or the closing of the object after its last
// member, so that no comma precedes a brace.
void Field(std::string& out, const char* name, std::string_view value, std::string_view then) {
  AppendJsonString(out, name);
  out += ": ";
  out += value;
  out += then;
}

std::string List(const std::vector<std::string>& items) {
  std::string out = "[";
  const char* comma = "";
  for (const std::string& item : items) {
    out += comma;
    AppendJsonString(out, item);
    comma = ", ";
  }
  return out + ']';
}

// Gives an array on one line, such as [{"path": "bin/x", "differs": ["a", "b"]}], or [] when
// nothing differs.
std::string Different(const std::vector<PackagePaths::Different>& different) {
  std::string out = "[";
  const char* comma = "";
  for (const PackagePaths::Different& each : different) {
    out += comma;
    out += "{";
    Field(out, "path", JsonString(each.path), kSameLine);
    std::string words = "[";
    const char* word_comma = "";
    for (std::string_view word : DifferenceWords(each.differs)) {
      words += word_comma;
      AppendJsonString(words, word);
      word_comma = ", ";
    }
    Field(out, "differs", words + ']', "}");
    comma = ", ";
  }
  return out + ']';
}

void AppendPackage(std::string& out, const RecordPackageReport& package) {
  constexpr std::string_view kNextLine = ",\n      ";
  out += "    {\n      ";
  Field(out, "module", JsonString(package.module), kSameLine);
  Field(out, "package", JsonString(package.package), kNextLine);
  Field(out, "product", JsonString(package.product), kSameLine);
  Field(out, "medium", JsonString(package.medium), kNextLine);
  Field(out, "state", JsonString(StateWord(package.paths.state())), kNextLine);
  Field(out, "paths", std::to_string(package.paths.paths()), kNextLine);
  Field(out, "absent", List(package.paths.absent()), kNextLine);
  // The last member closes the object; the comma between packages is left to the caller.
  Field(out, "different", Different(package.paths.different()), "\n    }");
}

}  // namespace

std::string RecordStateJson(const RecordStateReport& report) {
  constexpr std::string_view kNextLine = ",\n  ";
  std::string out = "{\n  ";
  Field(out, "install_dir", JsonString(report.install_dir), kNextLine);
  Field(out, "install_dir_exists", Bool(report.install_dir_exists), kNextLine);
  Field(out, "record", JsonString(report.record), kNextLine);
  Field(out, "record_exists", Bool(report.record_exists), kNextLine);
  AppendJsonString(out, "packages");
  out += ": ";
  // Closed at once, since the code below would leave an empty line between the brackets.
  if (report.packages.empty()) return out + "[]\n}\n";
  out += "[\n";
  const char* comma = "";
  for (const RecordPackageReport& package : report.packages) {
    out += comma;
    AppendPackage(out, package);
    comma = ",\n";
  }
  return out + "\n  ]\n}\n";
}

}  // namespace installer::checking
