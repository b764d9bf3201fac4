#pragma once
// One line on a terminal that tells how far a long load has come: which
// archive, the bytes read of all that the load reads, the percentage, the
// rate and the time left. It is redrawn in place a few times a second from
// a thread of its own, and erased when the load ends, so that the screen
// afterwards reads as without it. It always fits the terminal's width,
// asked of the terminal (standard error) before each drawing, so that it
// follows a change of the window's size.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace installer {

class ProgressLine {
 public:
  // Draws on `terminal`; `total` is every byte the load will read.
  ProgressLine(std::ostream& terminal, std::uint64_t total);
  // Erases the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `bytes` more were read (from any thread).
  void Add(std::uint64_t bytes) { done_ += bytes; }
  // The archive the load works on now.
  void SetArchive(const std::string& name);
  // Stops drawing and erases the line, before anything else is written to
  // the terminal; for good.
  void Erase();

  // The text of the line for `done` of `total` bytes after `seconds`, on
  // a terminal of `columns` columns: at most `columns` - 1 characters, so
  // that the cursor never wraps. Where the whole line does not fit, the
  // rate goes first, then the bytes, then the time left; then the archive's
  // name is cut from its start, then left out; the percentage stays while
  // it fits at all (else the text is empty).
  static std::string Text(const std::string& archive, std::uint64_t done, std::uint64_t total,
                          double seconds, std::size_t columns = kDefaultColumns);

  // The columns taken when the terminal does not tell its width.
  static constexpr std::size_t kDefaultColumns = 80;

 private:
  void Draw();
  void Run();
  // Blanks over the line drawn (as much of it as a line of `columns` can
  // show), the cursor back at its start.
  void Blank(std::size_t columns);

  std::ostream& terminal_;
  const std::uint64_t total_;
  std::atomic<std::uint64_t> done_{0};
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  std::string archive_;
  std::size_t drawn_ = 0;  // length of the line on the screen
  std::thread thread_;
};

}  // namespace installer
