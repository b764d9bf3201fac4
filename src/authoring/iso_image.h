#pragma once
// A CD-ROM image of a written medium: ISO 9660 with Rock Ridge, so that
// names, the installer's executable bit and links survive on a mounted
// disc, and Joliet names for other systems, made by xorriso.

#include <string>

#include "system/command_runner.h"

namespace installer::authoring {

// What writing an image needs, settled before the medium is written.
struct IsoPlan {
  std::string xorriso;  // absolute path of the program
  std::string image;    // absolute path of the image to write
};

// Finds xorriso on `search_path` (the value of PATH) and checks that
// `image` can be written beside the medium of `output_dir`: its directory
// exists and it lies outside `output_dir`. Throws AuthoringError saying
// what is missing.
IsoPlan PlanIsoImage(const std::string& image, const std::string& output_dir,
                     const std::string& search_path);

// Writes the image of everything in `output_dir` (owned by root, readable
// by all) under a hidden name beside the image, then moves it into place:
// a failure leaves no image and whatever was there before. xorriso runs
// through the command interpreter with its error stream kept aside. Throws
// AuthoringError, with what xorriso reported, when it fails.
void WriteIsoImage(CommandRunner& runner, const IsoPlan& plan, const std::string& output_dir);

}  // namespace installer::authoring
