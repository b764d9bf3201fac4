#pragma once
// Where a name of an archive member, or of an entry of the table of
// contents, lands below the install directory.

#include <optional>
#include <string>
#include <string_view>

namespace installer {

// The path below the install directory that /bin/tar writes for the member
// `name`: "." components and repeated or trailing slashes left out
// ("./tools//edit/" gives "tools/edit"; "./" gives ""). nullopt for a name
// that /bin/tar would not write where it says: an absolute name, or one
// with a ".." component.
std::optional<std::string> InstallPath(std::string_view name);

// Whether `name` is its own InstallPath already, and not empty.
bool IsInstallPath(std::string_view name);

// The names at the top of an install directory that belong to the
// installer: its own directory, and its staging directories (the prefix
// and eight hexadecimal digits). No member may take one: a load refuses it.
inline constexpr char kInstallerDirectoryText[] = ".plx-installer";
inline constexpr std::string_view kInstallerDirectoryName = kInstallerDirectoryText;
inline constexpr std::string_view kStagingPrefix = ".plx-load-";

// Whether the install path `path` lies in a name of the installer's own:
// its first component is kInstallerDirectoryName or begins with
// kStagingPrefix.
bool IsInstallersOwnName(std::string_view path);

}  // namespace installer
