#include "checking/installed_comparison.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace installer::checking {

namespace {

// Jobs are handed over in batches, so that the threads meet seldom; the
// queue holds at most this much copied data and this many batches.
constexpr std::size_t kBatchJobs = 256;
constexpr std::size_t kBatchBytes = 1 << 20;
constexpr std::size_t kQueuedBytesMax = 16 << 20;
constexpr std::size_t kQueuedBatchesMax = 64;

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

InstalledComparison::InstalledComparison(const std::string& install_dir, bool absent_is_problem,
                                         Report& report)
    : report_(report), tree_(install_dir, absent_is_problem, kept_) {
  try {
    thread_.emplace([this] { Work(); });
  } catch (const std::system_error&) {
    // No second thread: every comparison is made here, in order.
  }
}

InstalledComparison::~InstalledComparison() {
  if (!thread_) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_->join();
}

void InstalledComparison::Compare(const Member& member, MemberData& data,
                                  std::optional<std::uint64_t> toc_size, const std::string& toc,
                                  std::size_t toc_line, const std::string& archive) {
  if (!thread_ || (member.type == S_IFREG && member.size > kCopiedMemberMax)) {
    // Read from the archive here, once the comparisons before it are done.
    Drain();
    tree_.Compare(member, data, toc_size, toc, toc_line, archive);
    report_.Take(kept_);
    return;
  }
  Job job{member, toc_size, &toc, toc_line, &archive, {}, false};
  if (member.type == S_IFREG && member.size > 0)
    job.data_error = !CopyData(data, member.size, job.data);
  gathering_bytes_ += job.data.size();
  gathering_.push_back(std::move(job));
  if (gathering_.size() >= kBatchJobs || gathering_bytes_ >= kBatchBytes) Hand();
}

void InstalledComparison::Hand() {
  if (gathering_.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] {
    return queue_.empty() || (queue_.size() < kQueuedBatchesMax &&
                              queued_bytes_ + gathering_bytes_ <= kQueuedBytesMax);
  });
  queued_bytes_ += gathering_bytes_;
  queue_.push_back(std::move(gathering_));
  gathering_ = {};
  gathering_bytes_ = 0;
  lock.unlock();
  changed_.notify_all();
}

void InstalledComparison::Drain() {
  if (thread_) {
    Hand();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }
  report_.Take(kept_);
}

void InstalledComparison::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopped
    const Batch batch = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    std::size_t bytes = 0;
    for (const Job& job : batch) {
      CopiedData data(job.data, job.data_error);
      tree_.Compare(job.member, data, job.toc_size, *job.toc, job.toc_line, *job.archive);
      bytes += job.data.size();
    }
    lock.lock();
    queued_bytes_ -= bytes;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace installer::checking
