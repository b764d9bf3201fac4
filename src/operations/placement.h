#pragma once
// Moving what a load staged into place, all or nothing. The members of the
// volume runs are placed in table-of-contents order, so the tree that
// results is the one the runs would have made one after the other (a later
// run's member replaces an earlier one's); where the install directory has
// nothing at a staged directory's place, the directory moves whole. Every
// move is decided before the first is made: a symbolic link where a
// member's directory or a directory member goes, or anything else that
// would stop a move, fails the load with the install directory untouched.
// The moves are renames on one file system, never through a link, and what
// they replace is kept in the staging directory until the load is done,
// so that a failure or a signal midway undoes them.

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "operations/archive_staging.h"

namespace installer {

// A member a volume run extracts, from the archive it was staged from.
struct RunMember {
  int archive;
  const StagedMember* staged;
};

class Placement {
 public:
  // `install_fd` is the install directory; `staging_fds` the staging
  // directory of each archive; `runs` the members of each volume run, in
  // table-of-contents order, each run's in archive order.
  Placement(int install_fd, std::vector<int> staging_fds,
            const std::vector<std::vector<RunMember>>& runs);

  // Decides every move against the install directory as it stands. Returns
  // why the load cannot be placed (naming the member), or an empty string.
  // Nothing is changed.
  std::string Plan();

  // Makes the moves planned, then gives the directories their attributes
  // as the archives carry them. On a failure, or a signal that ends the
  // load (set in `signal_number`), everything done is undone first.
  // Returns why it failed, or an empty string.
  std::string Carry(int& signal_number);

 private:
  enum class OpKind { kMakeDirectory, kMove, kExchange };
  struct Op {
    OpKind kind;
    int archive;
    std::string_view path;
  };
  // What a path is, as the plan goes on: its kind ('5' directory, '2'
  // symbolic link, '0' anything else, 'A' nothing), and where what lies
  // below it is: kOnDisk as the install directory holds it, kNew nothing
  // yet, or an archive's staging directory, moved whole.
  static constexpr int kOnDisk = -2;
  static constexpr int kNew = -1;
  struct State {
    char kind;
    int below;
  };

  State Look(std::string_view path);
  State Staged(int archive, std::string_view path) const;
  std::string PlaceMember(int run, const RunMember& member);
  bool Perform(const Op& op, bool undo);
  void Undo(std::size_t done);

  int install_fd_;
  std::vector<int> staging_fds_;
  const std::vector<std::vector<RunMember>>& runs_;
  // For each archive, what its staging directory holds: each member's kind,
  // and the directories above them.
  std::vector<std::unordered_map<std::string_view, char>> staged_kinds_;
  std::unordered_map<std::string_view, int> last_run_;
  std::unordered_map<std::string_view, State> overlay_;
  std::unordered_map<std::string_view, bool> filled_;  // directories that receive members
  std::vector<Op> ops_;
  // The attributes each directory member gets at the end, from the
  // staging directory of the last run that extracts it.
  std::vector<std::pair<std::string_view, struct stat>> attributes_;
  std::unordered_map<std::string_view, std::size_t> attribute_index_;
  std::string_view verified_parent_;
  bool planned_ = false;
};

}  // namespace installer
