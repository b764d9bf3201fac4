/*
 * Resolves paths to a comparable text form and tests containment by prefix; file system errors
 * yield a less resolved path, not an exception.
 */
#include "authoring/resolved_path.h"

#include <filesystem>

namespace installer::authoring {

namespace fs = std::filesystem;

std::string ResolvedPath(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::path(path), error);
  if (error) return path;
  fs::path resolved = fs::weakly_canonical(absolute, error);
  if (error) return absolute.lexically_normal().string();
  std::string text = resolved.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool LiesIn(const std::string& path, const std::string& directory) {
  const std::string inside = ResolvedPath(path);
  const std::string outer = ResolvedPath(directory);
  // The added slash keeps "/a/bc" from counting as inside "/a/b"; the root already ends in one.
  return inside == outer || inside.starts_with(outer == "/" ? outer : outer + "/");
}

}  // namespace installer::authoring
