#pragma once
// Moving what a load staged into place, all or nothing. The members of the
// volume runs are placed in table-of-contents order, so the tree that
// results is the one the runs would have made one after the other (a later
// run's member replaces an earlier one's); where the install directory has
// nothing at a staged directory's place, the directory moves whole. Every
// move is decided before the first is made: a symbolic link where a
// member's directory or a directory member goes, or anything else that
// would stop a move, fails the load with the install directory untouched.
// The moves are renames on one file system, each relative to a directory
// opened one component at a time without following a link and matched by
// device and inode to what the plan saw, with a single name. What they
// replace is parked in the installer's own directory, and a journal written
// before the first move says how to undo them, so that a failure midway, or
// a later run after a kill, puts everything back.

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "operations/archive_staging.h"
#include "operations/commit_journal.h"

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

  // Readies in the park (a directory of the installer's own, open as
  // `park_fd`) what the moves will need: the directories to make and the
  // members that replace something. The install directory is not touched.
  // Returns why it failed, or an empty string.
  std::string Prepare(int park_fd);

  // What the commit will do, for the journal.
  Journal MakeJournal() const;

  // Makes the moves planned, then gives the directories their attributes
  // as the archives carry them, through descriptors of the directories
  // themselves. `before_step` is called before each step with its index
  // (and with the number of steps before the attributes). On a failure,
  // everything done is undone first: returns why it failed, and in
  // `unrestored` each path the undo could not restore; an empty string
  // when everything is in place.
  std::string Carry(int park_fd, const Journal& journal,
                    const std::function<void(std::size_t)>& before_step,
                    std::vector<std::string>& unrestored);

 private:
  enum class OpKind { kMakeDirectory, kMove, kExchange };
  struct Op {
    OpKind kind;
    int archive;
    std::string_view path;
    FileIdentity placed{};    // what the step puts at `path`
    FileIdentity replaced{};  // what stood there (kExchange)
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
    FileIdentity identity{};  // what the install directory holds there
  };

  State Look(std::string_view path);
  State Staged(int archive, std::string_view path) const;
  std::string PlaceMember(int run, const RunMember& member);
  void Remember(std::string_view path, const State& state);
  FileIdentity StagedIdentity(int archive, std::string_view path) const;
  std::string Perform(std::size_t index, int park_fd, int parent);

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
  // Each directory the commit goes through or changes, as the plan saw it
  // (or as the commit makes it); the directories of the install directory
  // among them, whose entries or attributes the commit changes.
  std::unordered_map<std::string_view, FileIdentity> identities_;
  std::unordered_map<std::string_view, bool> on_disk_;
  // The attributes each directory member gets at the end, from the
  // staging directory of the last run that extracts it.
  std::vector<std::pair<std::string_view, struct stat>> attributes_;
  std::unordered_map<std::string_view, std::size_t> attribute_index_;
  std::string_view verified_parent_;
  bool planned_ = false;
};

}  // namespace installer
