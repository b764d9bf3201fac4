#include "operations/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "system/signals.h"

namespace installer {

namespace {
constexpr auto kInterval = std::chrono::milliseconds(250);
// A figure of bytes in the unit that suits it, as "12.3 MB".
std::string Bytes(double bytes) {
  static constexpr const char* kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
  std::size_t unit = 0;
  while (bytes >= 1024 && unit + 1 < std::size(kUnits)) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  return text;
}
// The line stays within a terminal of 80 columns.
constexpr std::size_t kWidth = 79;
}  // namespace

ProgressLine::ProgressLine(std::ostream& terminal, std::uint64_t total)
    : terminal_(terminal), total_(total) {
  thread_ = std::thread([this] {
    // Signals go to the main thread, which ends the run.
    BlockSignalsInThisThread();
    Run();
  });
}

ProgressLine::~ProgressLine() { Erase(); }

void ProgressLine::SetArchive(const std::string& name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  archive_ = name;
}

void ProgressLine::Erase() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  wake_.notify_all();
  thread_.join();
  if (drawn_ != 0) {
    terminal_ << '\r' << std::string(drawn_, ' ') << '\r' << std::flush;
    drawn_ = 0;
  }
}

std::string ProgressLine::Text(const std::string& archive, std::uint64_t done, std::uint64_t total,
                               double seconds) {
  done = std::min(done, total);
  const double percent = total == 0 ? 100.0 : 100.0 * static_cast<double>(done) / total;
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  char percentage[16];
  std::snprintf(percentage, sizeof percentage, " (%.0f%%), ", percent);
  std::string text = ": " + Bytes(static_cast<double>(done)) + " of " +
                     Bytes(static_cast<double>(total)) + percentage + Bytes(rate) + "/s";
  if (rate > 0) {
    const long left = static_cast<long>(static_cast<double>(total - done) / rate + 0.5);
    char time[48];
    if (left >= 3600)
      std::snprintf(time, sizeof time, ", %ld:%02ld:%02ld left", left / 3600, left / 60 % 60,
                    left % 60);
    else
      std::snprintf(time, sizeof time, ", %ld:%02ld left", left / 60, left % 60);
    text += time;
  }
  // The archive's name gives way first when the line is too long.
  const std::size_t room = kWidth > text.size() ? kWidth - text.size() : 0;
  std::string name = archive;
  if (name.size() > room)
    name = "..." + name.substr(name.size() - std::max<std::size_t>(room, 3) + 3);
  return name + text;
}

void ProgressLine::Draw() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const std::string text = Text(archive_, done_, total_, seconds);
  terminal_ << '\r' << text;
  if (text.size() < drawn_) terminal_ << std::string(drawn_ - text.size(), ' ') << '\r' << text;
  terminal_ << std::flush;
  drawn_ = text.size();
}

void ProgressLine::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Nothing is drawn for a load that ends at once.
  while (!wake_.wait_for(lock, kInterval, [this] { return stopped_; })) Draw();
}

}  // namespace installer
