/*
 * Times one undisturbed load, then starts the same load twelve more times, sends each a SIGTERM at
 * a later point of that time, and reports the longest wait from signal to exit. What a run leaves
 * in the install directory tells whether its commit had begun, so that directory is emptied
 * between runs. Runs past that point are counted but not timed, and a run that ends in any other
 * way than by the signal stops the program.
 */
#include "signal_bench.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "measuring.h"
#include "medium_generator.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

struct Ended {
  int status = -1;     // exit status, or 128 + the signal
  double seconds = 0;  // from the signal to the end
  bool committed = false;
};

// Starts the load with `answers` on standard input, sends SIGTERM after
// `delay` seconds and measures how long the installer takes to end.
Ended TerminateAfter(const fs::path& base, const fs::path& inst, const std::string& answers,
                     double delay) {
  const fs::path input = base / "answers";
  {
    std::FILE* file = std::fopen(input.c_str(), "w");
    std::fputs(answers.c_str(), file);
    std::fclose(file);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // _exit skips flushing the stdio buffers that fork copied from the parent. 126 and 127 cannot
    // be mistaken for 128 + SIGTERM, so the caller notices a child that never became the
    // installer.
    if (::chdir(base.c_str()) != 0) ::_exit(126);
    ::execl(INSTALL_BINARY, "install", "-load", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(delay));
  // The child is not reaped until waitpid below, so its pid still belongs to it even if it has
  // already ended.
  const auto sent = Clock::now();
  ::kill(pid, SIGTERM);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  Ended ended;
  ended.seconds = std::chrono::duration<double>(Clock::now() - sent).count();
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Anything but the staging directory in the install directory: the
  // commit had begun.
  for (const auto& entry : fs::directory_iterator(inst))
    if (!entry.path().filename().string().starts_with(".plx-load-")) ended.committed = true;
  return ended;
}

}  // namespace

void TerminationBeforeCommit(const fs::path& root, int members) {
  const fs::path base = root / "terminated";
  const LoadMedium medium = MakeLoadMedium(base.string(), members, 1, false);
  const fs::path inst = base / "inst";
  const std::string answers = medium.medium + "\n" + inst.string() + "\n\nall\n\n\n";
  // The time an undisturbed load takes.
  const auto started = Clock::now();
  const testing_support::ChildRun whole = Run({INSTALL_BINARY, "-load"}, base.string(), answers);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  if (whole.status != 0) {
    std::fprintf(stderr, "terminated load: loading failed (status %d)\n%s\n", whole.status,
                 whole.err.c_str());
    std::exit(1);
  }
  fs::remove_all(inst);
  // Stays 0 when every run had reached its commit.
  double longest = 0;
  int before = 0, after = 0;
  for (int step = 1; step <= 12; ++step) {
    fs::create_directories(inst);
    ::sync();
    // Dividing by 13 keeps all twelve signals inside the load: if it takes 2.6 s, they come at 0.2
    // s, 0.4 s and so on up to 2.4 s.
    const Ended ended = TerminateAfter(base, inst, answers, seconds * step / 13.0);
    if (ended.status != 128 + SIGTERM) {
      std::fprintf(stderr, "terminated load: status %d after %.2f s\n", ended.status,
                   seconds * step / 13.0);
      std::exit(1);
    }
    if (ended.committed) {
      ++after;
    } else {
      ++before;
      longest = std::max(longest, ended.seconds);
    }
    fs::remove_all(inst);
  }
  Report("SIGTERM before the commit, " + std::to_string(members) + " members (" +
             std::to_string(before) + " of " + std::to_string(before + after) + "), longest",
         longest, 1.0, 1.00);
}

}  // namespace bench
