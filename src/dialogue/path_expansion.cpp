#include "dialogue/path_expansion.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include "system/system_query.h"

namespace installer {

namespace {

enum class PathClass {
  kDotSlash,               // "./..."
  kRelativeWithDirectory,  // "a/b": a '/', and no leading '.', '~' or '/'
  kParent,                 // "../..."
  kHome,                   // "~/..."
  kUserHome,               // "~", "~name", "~name/..."
  kDotDot,                 // "..", "...", "..x/y"
  kDot,                    // "."
  kOther,                  // absolute paths, bare names, other dot names
};

// The tests are made in this order; the first that holds decides.
PathClass ClassOf(std::string_view path) {
  if (path.starts_with("./")) return PathClass::kDotSlash;
  if (path.find('/') != std::string_view::npos && path[0] != '.' && path[0] != '~' &&
      path[0] != '/')
    return PathClass::kRelativeWithDirectory;
  if (path.starts_with("../")) return PathClass::kParent;
  if (path.starts_with("~/")) return PathClass::kHome;
  if (path.starts_with("~")) return PathClass::kUserHome;
  if (path.starts_with("..")) return PathClass::kDotDot;
  if (path == ".") return PathClass::kDot;
  return PathClass::kOther;
}

// A directory without its trailing slashes, so that "/" is the empty text
// and a tail beginning with '/' joins it without doubling the slash.
std::string WithoutTrailingSlashes(std::string directory) {
  while (!directory.empty() && directory.back() == '/') directory.pop_back();
  return directory;
}

// `directory` followed by `tail` (which begins with '/').
std::string Join(const std::string& directory, std::string_view tail) {
  return WithoutTrailingSlashes(directory) + std::string(tail);
}

// What a directory reduced to nothing stands for: the root.
std::string RootIfEmpty(std::string directory) { return directory.empty() ? "/" : directory; }

// The tail of the path from its first '/' on; empty when it holds none.
std::string_view TailFromFirstSlash(std::string_view path) {
  const std::size_t slash = path.find('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(slash);
}

// "../" groups (and a final "..") climb that many components up from the
// working directory; the rest of the path follows. Climbing stops at the
// root: from /u, ../../x is /x.
std::string Climb(std::string_view path, const std::string& working_directory) {
  int n = 0;
  std::size_t rest = 0;
  while (path.substr(rest).starts_with("../")) {
    ++n;
    rest += 3;
  }
  if (path.substr(rest).starts_with("..")) {
    ++n;
    rest += 3;  // the two dots and the character after them
  }
  --rest;  // back to the '/' before the rest
  const std::string_view tail = rest < path.size() ? path.substr(rest) : "";

  std::string base = WithoutTrailingSlashes(working_directory);
  std::size_t cut = base.size();
  while (n > 0 && cut > 0) {
    cut = base.rfind('/', cut - 1);
    if (cut == std::string::npos) break;
    --n;
  }
  if (n == 0) {
    base.resize(cut);
  } else if (base.empty() || base[0] == '/') {
    base.clear();  // above the root: stay at the root
  }
  return RootIfEmpty(base + std::string(tail));
}

// The working directory without its last component; the root stays the
// root, and a directory without '/' stays whole.
std::string DropOneComponent(const std::string& working_directory) {
  std::string base = WithoutTrailingSlashes(working_directory);
  const std::size_t slash = base.rfind('/');
  if (slash != std::string::npos) base.resize(slash);
  return RootIfEmpty(base);
}

std::string UserHome(const std::string& path, const std::optional<std::string>& home,
                     SystemQuery& system) {
  if (path == "~") return home ? *home : path;
  const std::size_t slash = path.find('/');
  const std::string name = path.substr(1, slash == std::string::npos ? slash : slash - 1);
  if (name.empty()) return path;
  const std::optional<std::string> user_home = system.HomeOf(name);
  if (!user_home) return path;
  if (slash == std::string::npos) return *user_home;
  return Join(*user_home, TailFromFirstSlash(path));
}

}  // namespace

std::string part3full(const std::string& path, const std::optional<std::string>& plxpwd,
                      const std::optional<std::string>& home, SystemQuery& system) {
  const PathClass path_class = ClassOf(path);
  switch (path_class) {
    case PathClass::kOther:
      return path;
    case PathClass::kHome:
      return home ? Join(*home, TailFromFirstSlash(path)) : path;
    case PathClass::kUserHome:
      return UserHome(path, home, system);
    default:
      break;
  }

  // PLXPWD, when present even empty, stands for the current directory.
  const std::optional<std::string> working_directory = plxpwd ? plxpwd : system.CurrentDirectory();
  if (!working_directory) return path;
  const std::string& wd = *working_directory;
  switch (path_class) {
    case PathClass::kDotSlash:
      return Join(wd, TailFromFirstSlash(path));
    case PathClass::kRelativeWithDirectory:
      return Join(wd, "/" + path);
    case PathClass::kParent:
      return Climb(path, wd);
    case PathClass::kDotDot:
      return DropOneComponent(wd);
    case PathClass::kDot:
      return RootIfEmpty(WithoutTrailingSlashes(wd));
    default:
      return path;
  }
}

}  // namespace installer
