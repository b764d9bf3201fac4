// part3full on arbitrary paths and environments. Beyond not crashing, the
// expansion invents no text: every result is the path unchanged, or a
// directory it was told about (cut at a '/', or the root) followed by a
// tail of the path.
//
// Input: fields separated by NUL bytes: the path, PLXPWD, HOME, a user
// name and that user's home directory. A missing field is an unset
// variable (PLXPWD, HOME) or the user bob with the home /users/bob; an
// empty field is a variable set to the empty text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/path_expansion.h"
#include "doubles/fake_system.h"
#include "fuzz_support.h"

namespace {

// The user database holds one user; the current directory lies a few
// components below the root.
struct OneUser : testing_support::FakeSystem {
  OneUser(const std::string& name, const std::string& home) {
    homes[name] = home;
    current_directory = "/fuzz/current/directory";
  }
};

std::string WithoutTrailingSlashes(std::string directory) {
  while (!directory.empty() && directory.back() == '/') directory.pop_back();
  return directory;
}

// `head` is `directory` itself or cut at one of its '/', or the root.
bool IsDirectoryPrefix(std::string_view head, std::string_view directory) {
  if (head.empty() || head == "/") return true;
  if (!directory.starts_with(head)) return false;
  return head.size() == directory.size() || directory[head.size()] == '/' ||
         directory.substr(head.size()).find_first_not_of('/') == std::string_view::npos;
}

// `result` is a directory prefix of `directory` followed by a tail of `path`.
bool IsPrefixAndTail(std::string_view result, std::string_view directory, std::string_view path) {
  for (std::size_t cut = 0; cut <= result.size(); ++cut)
    if (path.ends_with(result.substr(cut)) && IsDirectoryPrefix(result.substr(0, cut), directory))
      return true;
  return false;
}

// "../..x/y": the climb takes "..x" as a last step up and keeps "x/y"
// from the 'x' on, so the result is only as absolute as what it climbed to.
bool ClimbEndsInDotDotName(std::string_view path) {
  while (path.starts_with("../")) path.remove_prefix(3);
  return path.starts_with("..") && path.size() > 2 && path[2] != '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzzing::Require;
  std::vector<std::string> fields;
  std::string_view rest = fuzzing::AsText(data, size);
  for (;;) {
    const std::size_t nul = rest.find('\0');
    fields.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  const auto field = [&](std::size_t i) -> std::optional<std::string> {
    if (i < fields.size()) return fields[i];
    return std::nullopt;
  };
  const std::string path = fields[0];
  const std::optional<std::string> plxpwd = field(1);
  const std::optional<std::string> home = field(2);
  const std::string user = field(3).value_or("bob");
  const std::string user_home = field(4).value_or("/users/bob");
  OneUser system(user, user_home);

  const std::string result = installer::part3full(path, plxpwd, home, system);

  const std::optional<std::string> working_directory = plxpwd ? plxpwd : system.CurrentDirectory();
  const std::string wd = working_directory.value_or("");
  if (result == path) return 0;  // unchanged: always allowed

  if (path.starts_with("~")) {
    const bool from_home = home && IsPrefixAndTail(result, *home, path) &&
                           result.starts_with(WithoutTrailingSlashes(*home));
    const bool from_user = IsPrefixAndTail(result, user_home, path) &&
                           result.starts_with(WithoutTrailingSlashes(user_home));
    Require(from_home || from_user, "a tilde path expands to a home directory and its tail");
    return 0;
  }
  Require(working_directory.has_value(), "without a working directory nothing expands");
  if (path.find('/') != std::string::npos && path[0] != '.' && path[0] != '/') {
    Require(result == WithoutTrailingSlashes(wd) + "/" + path,
            "a relative path with a directory is joined to the working directory");
  } else {
    Require(path.starts_with("."), "only dot paths are expanded against the directory");
    Require(IsPrefixAndTail(result, wd, path),
            "a dot path expands to the working directory, cut, and a tail of the path");
  }
  if (wd.starts_with("/") && !ClimbEndsInDotDotName(path))
    Require(result.starts_with("/"), "an absolute working directory gives an absolute path");
  return 0;
}
