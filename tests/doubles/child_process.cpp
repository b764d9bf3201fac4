/*
 * Runs programs and functions in child processes and collects what they leave behind. RunChild
 * puts standard input, output and error on unnamed temporary files, spawns the program with the
 * words ExecWords built, waits for it within the time bound, and reads the output files once the
 * wait is over. RunForked instead forks this process, runs a function in the copy and carries its
 * text back through a pipe.
 */
#include "doubles/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

// An unnamed temporary file, open for reading and writing.
int AnonymousFile() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string name = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/childioXXXXXX";
  // Close-on-exec keeps this descriptor out of the program; the copies made by dup2 onto 0, 1 and
  // 2 do not inherit the flag and stay open.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot make a temporary file for a child's I/O");
  // The file lives on without a name until its last descriptor is closed, so nothing is left to
  // delete later.
  unlink(name.c_str());
  return fd;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  // The child's copy shares this file offset, which its writes left at the end of the output.
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write a child's standard input");
    done += static_cast<std::size_t>(n);
  }
  // Rewound because the child shares the offset: it would otherwise start at the end and read no
  // input.
  lseek(fd, 0, SEEK_SET);
}

}  // namespace

ExecWords::ExecWords(std::vector<std::string> argv,
                     const std::optional<std::map<std::string, std::string>>& environment)
    : argv_(std::move(argv)) {
  if (environment) {
    bool has_path = false;
    for (const auto& [name, value] : *environment) {
      env_.push_back(name + "=" + value);
      has_path = has_path || name == "PATH";
    }
    if (!has_path) env_.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
  } else {
    for (char** variable = environ; *variable != nullptr; ++variable) env_.push_back(*variable);
  }
  // Pointers are taken only once env_ is complete, since a growing vector moves its strings and
  // would leave earlier pointers dangling.
  for (std::string& word : argv_) argv_c_.push_back(word.data());
  argv_c_.push_back(nullptr);
  for (std::string& word : env_) envp_c_.push_back(word.data());
  envp_c_.push_back(nullptr);
}

ChildRun RunChild(const ChildCall& call) {
  if (call.argv.empty()) throw std::invalid_argument("RunChild needs a program");
  const int in = AnonymousFile();
  const int out = AnonymousFile();
  const int err = AnonymousFile();
  // All input is in the file before the child starts, and output goes to files too, so neither
  // side can block on a full pipe.
  WriteAll(in, call.input);

  std::vector<std::string> argv = call.argv;
  // Changes only the name the program sees; the file to run still comes from call.argv[0].
  if (!call.argv0.empty()) argv[0] = call.argv0;
  ExecWords words(std::move(argv), call.environment);
  const std::string program = call.argv[0];

  // Spawned rather than forked: a fuzz target's address space is large.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  if (!call.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, call.directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered as the child's pid, which is what lets kill(-pid) below
  // reach its descendants as well.
  posix_spawnattr_setpgroup(&attributes, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, words.argv(), words.envp());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    close(in);
    close(out);
    close(err);
    ChildRun failed;
    failed.status = 127;
    failed.err = program + ": cannot be started\n";
    return failed;
  }

  ChildRun run;
  const auto deadline = start + std::chrono::seconds(call.timeout_seconds);
  int status = 0;
  struct rusage usage {};
  for (;;) {
    // With a time bound the wait returns 0 at once while the child runs, and the loop polls every
    // 2 ms; without one it blocks here.
    const pid_t done = wait4(pid, &status, call.timeout_seconds > 0 ? WNOHANG : 0, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    if (call.timeout_seconds > 0 && std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      // Reaps the killed child and fills in status and usage; death by SIGKILL (9) is then
      // reported as 137.
      wait4(pid, &status, 0, &usage);
      run.timed_out = true;
      break;
    }
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_kib = usage.ru_maxrss;
  if (WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    run.status = 128 + WTERMSIG(status);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  close(in);
  close(out);
  close(err);
  return run;
}

}  // namespace testing_support

namespace testing_support {

ForkedRun RunForked(const std::function<std::string()>& body) {
  ForkedRun run;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return run;
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    return run;
  }
  if (child == 0) {
    close(pipe_ends[0]);
    const std::string text = body();
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    _exit(write(pipe_ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0
                                                                                             : 4);
  }
  // The parent must drop its own write end, or the read loop would never see end of file. Reading
  // before waitpid lets a child with more text than the pipe holds finish.
  close(pipe_ends[1]);
  char buffer[512];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    run.text.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

}  // namespace testing_support
