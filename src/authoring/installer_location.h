#pragma once
// Where mkmedium finds the installer it copies onto a medium by default.

#include <string>

namespace installer::authoring {

// The installer that belongs to the running mkmedium: the first that exists
// of the installed layout's (PREFIX/libexec/install-medium/install beside
// PREFIX/bin/mkmedium) and the build tree's (medium/install beside
// mkmedium), both taken relative to the directory of `own_path`, the
// running program. Throws AuthoringError naming both when neither exists.
std::string DefaultInstaller(const std::string& own_path);

}  // namespace installer::authoring
