/*
 * Compares archive members with the installed tree on worker threads while the caller goes on
 * reading the archive. Compare copies small members into a batch, Hand queues the batch and Work
 * compares it; large members are compared at once by the caller. `in_order_` keeps the batches in
 * archive order, so Drain, which waits for the last one, gives report and observer the same
 * sequence whichever thread finished first. One mutex guards the queue and the in-flight counts,
 * and each thread has its own InstalledTree. Drain must follow the last Compare, or findings are
 * lost.
 */
#include "checking/installed_comparison.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace installer::checking {

namespace {

// Jobs are handed over in batches, so that the threads meet seldom; at
// most this much copied data and this many batches are in flight.
constexpr std::size_t kBatchJobs = 256;
constexpr std::size_t kBatchBytes = 1 << 20;
constexpr std::size_t kInFlightBytesMax = 16 << 20;
constexpr std::size_t kInFlightBatchesMax = 64;

// A member's data as copied while the archive was at it.
class CopiedData final : public MemberData {
 public:
  CopiedData(const std::string& data, bool error) : data_(data), error_(error) {}
  long Read(void* buffer, std::size_t size) override {
    if (at_ == data_.size()) return error_ ? -1 : 0;
    const std::size_t count = std::min(size, data_.size() - at_);
    std::memcpy(buffer, data_.data() + at_, count);
    at_ += count;
    return static_cast<long>(count);
  }

 private:
  const std::string& data_;
  bool error_;
  std::size_t at_ = 0;
};

// Reads all of a member's data (at most `size` bytes) into `copy`; false
// on a read error, with what came before it kept.
bool CopyData(MemberData& data, std::int64_t size, std::string& copy) {
  copy.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < copy.size()) {
    const long got = data.Read(copy.data() + done, copy.size() - done);
    if (got <= 0) {
      copy.resize(done);
      return got == 0;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

unsigned InstalledComparison::DefaultThreads() {
  // hardware_concurrency may return 0 when it does not know: 0 gives 1 thread, 2 gives 2 and 16
  // gives 4.
  return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

InstalledComparison::InstalledComparison(const std::string& install_dir, bool absent_is_problem,
                                         Report& report, unsigned threads)
    : report_(report), own_tree_(install_dir, absent_is_problem) {
  for (unsigned i = 0; i < threads; ++i) {
    Worker& worker = workers_.emplace_back(install_dir, absent_is_problem);
    try {
      // The thread keeps a reference to its worker, so the container must not move its elements as
      // it grows.
      worker.thread = std::thread([this, &worker] { Work(worker.tree); });
    } catch (const std::system_error&) {
      // Fewer threads, or none: the caller compares what none takes.
      workers_.pop_back();
      break;
    }
  }
}

// A thread finishes the batch it holds, then finds the queue empty and leaves; nothing is reported
// from here.
InstalledComparison::~InstalledComparison() {
  {
    // Left when the run ends early: what no thread has taken is dropped.
    const std::lock_guard<std::mutex> lock(mutex_);
    waiting_.clear();
    stop_ = true;
  }
  changed_.notify_all();
  for (Worker& worker : workers_) worker.thread.join();
}

void InstalledComparison::CompareInto(InstalledTree& tree, Batch& batch, const Member& member,
                                      MemberData& data, std::optional<std::uint64_t> toc_size,
                                      std::size_t toc_line, const Tags& tags) const {
  PathFinding found =
      tree.Compare(member, data, toc_size, batch.toc, toc_line, batch.archive, batch.findings);
  if (observer_) batch.found.push_back({tags, member.name, std::move(found)});
}

void InstalledComparison::Compare(const Member& member, MemberData& data,
                                  std::optional<std::uint64_t> toc_size, const std::string& toc,
                                  std::size_t toc_line, const std::string& archive,
                                  const Tags& tags) {
  if (workers_.empty() || (member.type == S_IFREG && member.size > kCopiedMemberMax)) {
    // Read from the archive here, into a batch of its own in its place.
    Hand();
    auto batch = std::make_unique<Batch>();
    batch->toc = toc;
    batch->archive = archive;
    CompareInto(own_tree_, *batch, member, data, toc_size, toc_line, tags);
    const std::lock_guard<std::mutex> lock(mutex_);
    in_order_.push_back(std::move(batch));
    return;
  }
  // A batch carries one table of contents and one archive name for all its jobs, so a change of
  // either closes it.
  if (!gathering_->jobs.empty() && (gathering_->toc != toc || gathering_->archive != archive))
    Hand();
  if (gathering_->jobs.empty()) {
    gathering_->toc = toc;
    gathering_->archive = archive;
  }
  Job job{member, toc_size, toc_line, observer_ ? tags : Tags(), {}, false};
  if (member.type == S_IFREG && member.size > 0)
    job.data_error = !CopyData(data, member.size, job.data);
  gathering_->bytes += job.data.size();
  gathering_->jobs.push_back(std::move(job));
  // Copies of 10 KiB close a batch at the 103rd, 1030 KiB being past 1 MiB; empty members close it
  // at the 256th.
  if (gathering_->jobs.size() >= kBatchJobs || gathering_->bytes >= kBatchBytes) Hand();
}

void InstalledComparison::Hand() {
  if (gathering_->jobs.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  // With nothing in flight a batch is let through whatever its size, so one beyond the byte limit
  // cannot wait for ever.
  changed_.wait(lock, [this] {
    return in_flight_batches_ == 0 || (in_flight_batches_ < kInFlightBatchesMax &&
                                       in_flight_bytes_ + gathering_->bytes <= kInFlightBytesMax);
  });
  in_flight_bytes_ += gathering_->bytes;
  ++in_flight_batches_;
  // The raw pointer stays good after the move below: ownership passes to `in_order_`, and the
  // batch stays put until Drain clears it.
  waiting_.push_back(gathering_.get());
  in_order_.push_back(std::move(gathering_));
  gathering_ = std::make_unique<Batch>();
  lock.unlock();
  // Hand, Drain and the workers wait on the one condition variable for different things, so waking
  // a single thread could wake the wrong one.
  changed_.notify_all();
}

void InstalledComparison::Drain() {
  Hand();
  std::unique_lock<std::mutex> lock(mutex_);
  // Past this wait no worker holds a batch, so the findings are complete. The observer runs on the
  // caller's thread with the mutex held and must not call back into Compare.
  changed_.wait(lock, [this] { return in_flight_batches_ == 0; });
  for (const std::unique_ptr<Batch>& batch : in_order_) {
    report_.Take(batch->findings);
    for (const Found& found : batch->found) observer_(found.tags, found.member, found.finding);
  }
  in_order_.clear();
}

void InstalledComparison::Work(InstalledTree& tree) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopped
    Batch& batch = *waiting_.front();
    waiting_.pop_front();
    // Compared without the lock, or the threads would take turns; the batch is this thread's alone
    // until the count drops.
    lock.unlock();
    for (const Job& job : batch.jobs) {
      CopiedData data(job.data, job.data_error);
      CompareInto(tree, batch, job.member, data, job.toc_size, job.toc_line, job.tags);
    }
    batch.jobs = {};  // the copies are done with; the findings wait for Drain
    lock.lock();
    in_flight_bytes_ -= batch.bytes;
    --in_flight_batches_;
    changed_.notify_all();
  }
}

template <typename Count>
std::size_t InstalledComparison::Sum(Count count) const {
  // Read without the lock, so only meaningful when no batch is in flight, as after Drain.
  std::size_t sum = (own_tree_.*count)();
  for (const Worker& worker : workers_) sum += (worker.tree.*count)();
  return sum;
}

std::size_t InstalledComparison::compared() const { return Sum(&InstalledTree::compared); }
std::size_t InstalledComparison::absent() const { return Sum(&InstalledTree::absent); }
std::size_t InstalledComparison::differing() const { return Sum(&InstalledTree::differing); }

}  // namespace installer::checking
