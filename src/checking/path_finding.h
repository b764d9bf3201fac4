#pragma once
// What the installed tree holds at one path of the medium: there or not
// (by the path's own status: a symbolic link counts whatever it points
// to), and in which ways it differs from the medium's member.

#include <string>

#include "record/difference.h"

namespace installer::checking {

struct PathFinding {
  bool present = false;
  unsigned differs = 0;  // Difference bits; 0: as the medium has it
  std::string why;       // the first difference in words, for findings
};

}  // namespace installer::checking
