#pragma once
// The installed tree compared with the members on a thread of its own,
// while the archives go on being read: the medium is still read once and
// in order, and the installed files are read beside it. Comparisons run in
// member order; their findings are handed to the report in one piece, in
// that order, at each Drain.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "checking/archive_scan.h"
#include "checking/installed_tree.h"
#include "checking/report.h"

namespace installer::checking {

class InstalledComparison {
 public:
  // Findings go to `report` at each Drain; absent paths are problems only
  // when `absent_is_problem`.
  InstalledComparison(const std::string& install_dir, bool absent_is_problem, Report& report);
  ~InstalledComparison();
  InstalledComparison(const InstalledComparison&) = delete;
  InstalledComparison& operator=(const InstalledComparison&) = delete;

  // As InstalledTree::Compare. `toc` and `archive` must stay as they are
  // until the next Drain. A regular member's data is copied when it is
  // small; a larger one is compared here, after the comparisons before it.
  void Compare(const Member& member, MemberData& data, std::optional<std::uint64_t> toc_size,
               const std::string& toc, std::size_t toc_line, const std::string& archive);

  // Waits until every comparison handed in is done, and hands their
  // findings to the report.
  void Drain();

  std::size_t compared() const { return tree_.compared(); }
  std::size_t absent() const { return tree_.absent(); }
  std::size_t differing() const { return tree_.differing(); }

  // Members of at most this many bytes are copied for the other thread.
  static constexpr std::int64_t kCopiedMemberMax = 1 << 20;

 private:
  struct Job {
    Member member;
    std::optional<std::uint64_t> toc_size;
    const std::string* toc;
    std::size_t toc_line;
    const std::string* archive;
    std::string data;         // a regular member's data, copied
    bool data_error = false;  // reading it failed after `data`
  };

  using Batch = std::vector<Job>;

  // Hands the jobs gathered so far to the thread, waiting while the queue
  // is full.
  void Hand();
  void Work();

  Report& report_;
  Report kept_;  // the comparisons' findings until Drain
  InstalledTree tree_;

  std::mutex mutex_;
  std::condition_variable changed_;
  Batch gathering_;  // jobs not yet handed over, gathered without a lock
  std::size_t gathering_bytes_ = 0;
  std::deque<Batch> queue_;
  std::size_t queued_bytes_ = 0;
  bool busy_ = false;  // the thread is comparing a batch taken off the queue
  bool stop_ = false;
  std::optional<std::thread> thread_;  // empty when none could be started
};

}  // namespace installer::checking
