/*
 * Runs a child between two temporary files, one holding its whole input and one collecting its
 * output, so that neither process can block on a full pipe and the parent copies nothing while the
 * clock runs.
 */
#include "child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace bench {

Measured Run(const std::vector<std::string>& argv, const std::string& directory,
             const std::string& input, bool keep_errors) {
  char in_name[] = "/tmp/benchinXXXXXX";
  char out_name[] = "/tmp/benchoutXXXXXX";
  const int in_fd = mkstemp(in_name);
  const int out_fd = mkstemp(out_name);
  if (write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
  // The child shares this file offset, so without the rewind it would start reading at the end of
  // its input.
  lseek(in_fd, 0, SEEK_SET);

  std::vector<char*> words;
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);

  // Started before fork, so the time includes creating the process and loading the program.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    if (!keep_errors) {
      const int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, 2);
    }
    if (chdir(directory.c_str()) != 0) _exit(126);
    execv(words[0], words.data());
    _exit(127);
  }
  Measured result;
  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this child; getrusage would mix in children waited for earlier.
  wait4(pid, &status, 0, &usage);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peak_kib = usage.ru_maxrss;
  // A child ended by a signal gets 128 plus its number, as in a shell: signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  lseek(out_fd, 0, SEEK_SET);
  char buffer[65536];
  ssize_t n;
  while ((n = read(out_fd, buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
  close(in_fd);
  close(out_fd);
  unlink(in_name);
  unlink(out_name);
  return result;
}

}  // namespace bench
