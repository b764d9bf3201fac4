#pragma once
// The installation dialogue as one state machine. Each state is one step
// function that returns the state to go to; install_dialogue.cpp holds the
// table of all of them.

#include <string>

#include "console/question.h"
#include "dialogue/session.h"
#include "selection/discovery.h"
#include "selection/module_index_cache.h"

namespace installer {

enum class State {
  kStart,                  // how to answer, then the mount point question
  kMountPoint,             // mount point question, table-of-contents look-up
  kInstallDirectory,       // install directory question
  kCreate,                 // create question (load mode, missing directory)
  kCheckInstallDirectory,  // write permission, change into it
  kModuleLoop,             // the package question module by module
  kSummary,                // the packages chosen
  kConfirmation,           // "Is this correct?", arriving from the summary
  kConfirmationAgain,      // the same question asked again
  kSpaceCheck,             // load mode: size against free space
  kLoadAnyway,             // not enough space: load anyway?
  kRestart,                // start over from the install directory?
  kListing,                // arriving at the listing question
  kListingAgain,           // the listing question asked again
  kDispatch,               // the operation of the mode, then the end
};

class Dialogue {
 public:
  explicit Dialogue(Session& session) : s_(session) {}

  // Locations.
  State Start();
  State MountPoint();
  State InstallDirectory();
  State Create();
  State CheckInstallDirectory();
  // Selection, confirmation and dispatch.
  State ModuleLoop();
  State Summary();
  State Confirmation(bool arriving);
  State SpaceCheck();
  State LoadAnyway();
  State Restart();
  State Listing(bool arriving);
  [[noreturn]] void Dispatch();

 private:
  Answered Ask(MessageId prompt, const std::string& marker, bool newline_before);
  // Settles the distribution directory once the table of contents is known,
  // and makes the second attempt at a translation.
  void SettleDistribution();
  void ChangeDirectoryOrExit(const std::string& directory);

  Session& s_;
  // Mount answer, then the distribution directory (absolute).
  std::string distribution_;
  // The table of contents: a name in the distribution directory, or the
  // absolute path given on the command line.
  std::string toc_path_;
  int name_variant_index_ = -1;
  // The install directory as typed (for reports), then absolute.
  std::string install_typed_;
  std::string install_;
  int list_flag_ = 0;
  // Carried from one product scan to the next.
  DiscoveryMemory discovery_memory_;
  // The table of contents' module index, kept from one module to the next.
  ModuleIndexCache module_indexes_;
};

// A path typed at a location question, taken relative to `base` unless it
// is absolute.
std::string Resolve(const std::string& base, const std::string& typed);

}  // namespace installer
