#include "support/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/scratch.h"

namespace testing_support {

ProgramRun RunProgram(const ProgramCall& call) {
  ScratchDir io;
  WriteFile(io / "in", call.input);
  const std::string out_path = io / "out";
  const std::string err_path = io / "err";

  std::vector<std::string> argv{call.argv0.empty() ? call.program : call.argv0};
  argv.insert(argv.end(), call.arguments.begin(), call.arguments.end());
  std::vector<std::string> env;
  bool has_path = false;
  for (const auto& [name, value] : call.environment) {
    env.push_back(name + "=" + value);
    if (name == "PATH") has_path = true;
  }
  if (!has_path) env.push_back("PATH=/usr/local/bin:/usr/bin:/bin");

  std::vector<char*> argv_c, env_c;
  for (auto& s : argv) argv_c.push_back(s.data());
  argv_c.push_back(nullptr);
  for (auto& s : env) env_c.push_back(s.data());
  env_c.push_back(nullptr);

  const std::string in_path = io / "in";
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!call.directory.empty() && chdir(call.directory.c_str()) != 0) _exit(126);
    execve(call.program.c_str(), argv_c.data(), env_c.data());
    _exit(127);
  }

  ProgramRun run;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(call.timeout_seconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) run.status = 128 + WTERMSIG(status);
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  return run;
}

namespace {
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  if (!text.empty() && text.back() != '\n') lines.back() += "\\ (no newline)";
  return lines;
}
}  // namespace

std::string Diff(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  // A plain longest-common-subsequence diff; transcripts are short.
  const auto a = Lines(expected), b = Lines(actual);
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1
                               : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  std::ostringstream diff;
  diff << "--- expected\n+++ actual\n";
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      diff << "  " << a[i] << "|\n";
      ++i, ++j;
    } else if (j < m && (i == n || lcs[i][j + 1] >= lcs[i + 1][j])) {
      diff << "+ " << b[j++] << "|\n";
    } else {
      diff << "- " << a[i++] << "|\n";
    }
  }
  return diff.str();
}

}  // namespace testing_support
