#pragma once
// The installed tree compared with the members on threads of their own,
// while the archives go on being read: the medium is still read once and
// in order, and the installed files are read beside it. Members are handed
// over in batches; each batch keeps its findings, and Drain hands them to
// the report in the order the members came.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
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
  // when `absent_is_problem`. `threads` comparing threads are started
  // (none: every comparison is made by the caller).
  InstalledComparison(const std::string& install_dir, bool absent_is_problem, Report& report,
                      unsigned threads = DefaultThreads());
  ~InstalledComparison();
  InstalledComparison(const InstalledComparison&) = delete;
  InstalledComparison& operator=(const InstalledComparison&) = delete;

  // What the caller tells the observer of a member: the lines of the
  // entries that bring it, for one.
  using Tags = std::vector<std::size_t>;
  // Told, at each Drain and in the order the members came, what was
  // found at each member's path, with the `tags` its Compare was given.
  using Observer =
      std::function<void(const Tags& tags, const std::string& member, const PathFinding& found)>;
  void Observe(Observer observer) { observer_ = std::move(observer); }

  // As InstalledTree::Compare. A regular member's data is copied when it
  // is small; a larger one is compared by the caller, in its place in
  // order. `tags` are handed to the observer with the finding (copied only
  // when there is an observer).
  void Compare(const Member& member, MemberData& data, std::optional<std::uint64_t> toc_size,
               const std::string& toc, std::size_t toc_line, const std::string& archive,
               const Tags& tags = {});

  // Waits until every comparison handed in is done, and hands their
  // findings to the report and the observer, in order.
  void Drain();

  // The counts, after Drain.
  std::size_t compared() const;
  std::size_t absent() const;
  std::size_t differing() const;

  // As many as the machine runs at once, at most 4.
  static unsigned DefaultThreads();

  // Members of at most this many bytes are copied for another thread.
  static constexpr std::int64_t kCopiedMemberMax = 1 << 20;

 private:
  struct Job {
    Member member;
    std::optional<std::uint64_t> toc_size;
    std::size_t toc_line;
    Tags tags;
    std::string data;         // a regular member's data, copied
    bool data_error = false;  // reading it failed after `data`
  };
  // What was found at a member's path, for the observer.
  struct Found {
    Tags tags;
    std::string member;
    PathFinding finding;
  };
  // Jobs of one table of contents and one archive.
  struct Batch {
    std::string toc;
    std::string archive;
    std::vector<Job> jobs;
    std::size_t bytes = 0;  // of copied data
    Report findings;
    std::vector<Found> found;  // kept only for an observer
  };
  struct Worker {
    Worker(const std::string& install_dir, bool absent_is_problem)
        : tree(install_dir, absent_is_problem) {}
    InstalledTree tree;
    std::thread thread;
  };

  // Hands the jobs gathered so far to the threads, waiting while too much
  // is in flight.
  void Hand();
  void Work(InstalledTree& tree);
  // Compares one member with `tree` into `batch`.
  void CompareInto(InstalledTree& tree, Batch& batch, const Member& member, MemberData& data,
                   std::optional<std::uint64_t> toc_size, std::size_t toc_line,
                   const Tags& tags) const;
  template <typename Count>
  std::size_t Sum(Count count) const;

  Report& report_;
  Observer observer_;
  InstalledTree own_tree_;  // the caller's comparisons
  std::unique_ptr<Batch> gathering_ = std::make_unique<Batch>();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> in_order_;  // handed over, until Drain
  std::deque<Batch*> waiting_;                   // not yet taken by a thread
  std::size_t in_flight_bytes_ = 0;
  std::size_t in_flight_batches_ = 0;
  bool stop_ = false;
  std::list<Worker> workers_;
};

}  // namespace installer::checking
