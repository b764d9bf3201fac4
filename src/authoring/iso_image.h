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
// exists and it lies outside `output_dir`, also when a link on the way of
// either leads there. Throws AuthoringError saying
// what is missing.
IsoPlan PlanIsoImage(const std::string& image, const std::string& output_dir,
                     const std::string& search_path);

// An image being written: under a hidden name in a hidden directory beside
// the image, which goes with everything in it unless committed.
class PendingImage {
 public:
  // Makes the hidden directory. Throws AuthoringError when it cannot.
  explicit PendingImage(const IsoPlan& plan);
  ~PendingImage();
  PendingImage(const PendingImage&) = delete;
  PendingImage& operator=(const PendingImage&) = delete;

  // Writes the image of everything in `medium_dir` (owned by root, readable
  // by all); xorriso runs through the command interpreter with its error
  // stream kept aside. Throws AuthoringError, with what xorriso reported,
  // when it fails.
  void Write(CommandRunner& runner, const std::string& medium_dir);
  // Moves the image into place. Throws AuthoringError when it cannot.
  void Commit();

 private:
  IsoPlan plan_;
  std::string hidden_;
  std::string written_;
};

}  // namespace installer::authoring
