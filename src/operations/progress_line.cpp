#include "operations/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "system/signals.h"
#include "system/terminal_width.h"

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

// The width of the terminal the line is drawn on: standard error's, which
// the console's error stream writes to.
std::size_t Columns() {
  const std::size_t columns = TerminalColumns(STDERR_FILENO);
  return columns == 0 ? ProgressLine::kDefaultColumns : columns;
}

// The time left, as "1:05 left" or "2:29:59 left".
std::string TimeLeft(long left) {
  char time[48];
  if (left >= 3600)
    std::snprintf(time, sizeof time, "%ld:%02ld:%02ld left", left / 3600, left / 60 % 60,
                  left % 60);
  else
    std::snprintf(time, sizeof time, "%ld:%02ld left", left / 60, left % 60);
  return time;
}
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
    Blank(Columns());
    terminal_ << std::flush;
    drawn_ = 0;
  }
}

std::string ProgressLine::Text(const std::string& archive, std::uint64_t done, std::uint64_t total,
                               double seconds, std::size_t columns) {
  done = std::min(done, total);
  const double percent = total == 0 ? 100.0 : 100.0 * static_cast<double>(done) / total;
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  char percentage[16];
  std::snprintf(percentage, sizeof percentage, "%.0f%%", percent);
  const std::string bytes =
      Bytes(static_cast<double>(done)) + " of " + Bytes(static_cast<double>(total));
  const std::string per_second = Bytes(rate) + "/s";
  const std::string left =
      rate > 0 ? ", " + TimeLeft(static_cast<long>(static_cast<double>(total - done) / rate + 0.5))
               : std::string();
  const std::size_t width = columns == 0 ? 0 : columns - 1;
  // The figures, fewest last; the first whose line fits with the whole
  // name is taken.
  const std::string figures[] = {
      bytes + " (" + percentage + "), " + per_second + left,
      bytes + " (" + percentage + ")" + left,
      percentage + left,
      percentage,
  };
  for (const std::string& shown : figures)
    if (archive.size() + 2 + shown.size() <= width) return archive + ": " + shown;
  // Then the name gives way, its end kept ("...", at least one character
  // of it, ": "), then it goes.
  const std::string& fewest = figures[std::size(figures) - 1];
  if (fewest.size() + 6 <= width)
    return "..." + archive.substr(archive.size() - (width - fewest.size() - 5)) + ": " + fewest;
  return fewest.size() <= width ? fewest : std::string();
}

void ProgressLine::Blank(std::size_t columns) {
  terminal_ << '\r' << std::string(std::min(drawn_, columns - 1), ' ') << '\r';
}

void ProgressLine::Draw() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const std::size_t columns = Columns();
  const std::string text = Text(archive_, done_, total_, seconds, columns);
  if (text.empty()) {
    // Too narrow for anything: the line is taken away until there is room.
    if (drawn_ != 0) Blank(columns);
  } else {
    terminal_ << '\r' << text;
    // Where the new line is shorter, blanks over the rest of the old one
    // (as much of it as the line can show now), and the new line again.
    const std::size_t covered = std::min(drawn_, columns - 1);
    if (text.size() < covered) terminal_ << std::string(covered - text.size(), ' ') << '\r' << text;
  }
  terminal_ << std::flush;
  drawn_ = text.size();
}

void ProgressLine::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Nothing is drawn for a load that ends at once.
  while (!wake_.wait_for(lock, kInterval, [this] { return stopped_; })) Draw();
}

}  // namespace installer
