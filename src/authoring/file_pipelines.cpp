#include "authoring/file_pipelines.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <list>

#include "authoring/authoring_error.h"
#include "authoring/interruption.h"
#include "checksums/sha256.h"

namespace installer::authoring {

namespace {

// A larger pipe than the system's 64 KiB lets the programs write a
// compressor's block or a run of tar records without waiting for the
// reader at every step.
constexpr int kPipeSize = 1 << 20;
constexpr std::size_t kChunk = 1 << 18;

struct Running {
  std::size_t index = 0;
  std::vector<int> pids;
  int source = -1;  // the read end of the last program's output
  int file = -1;
  checking::Sha256 sha;
};

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) throw SystemError("cannot write " + path, errno);
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
}

// The pipelines running, each waited for when it goes: should the writing
// stop early, closing the readers' ends makes every program still running
// end at its next write.
class RunningSet {
 public:
  RunningSet(CommandRunner& runner, const std::vector<FilePipeline>& pipelines)
      : runner_(runner), pipelines_(pipelines) {}
  ~RunningSet() {
    for (Running& r : running_) {
      CloseIfOpen(r.source);
      CloseIfOpen(r.file);
    }
    for (Running& r : running_)
      for (int pid : r.pids) runner_.WaitProgram(pid);
  }
  RunningSet(const RunningSet&) = delete;
  RunningSet& operator=(const RunningSet&) = delete;

  std::list<Running>& running() { return running_; }

  void Start(std::size_t index) {
    const FilePipeline& pipeline = pipelines_[index];
    Running& r = running_.emplace_back();
    r.index = index;
    r.file = ::open(pipeline.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (r.file < 0) throw SystemError("cannot write " + pipeline.file, errno);
    for (const std::vector<std::string>& argv : pipeline.programs) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) throw SystemError("cannot make a pipe", errno);
      ::fcntl(ends[1], F_SETPIPE_SZ, kPipeSize);  // a hint: the default serves too
      const int input = r.source;
      r.source = ends[0];
      const int pid = runner_.StartProgram(argv, input, ends[1]);
      const int error = errno;
      ::close(ends[1]);
      if (input >= 0) ::close(input);
      if (pid < 0) throw SystemError("cannot start " + argv.at(0), error);
      r.pids.push_back(pid);
    }
  }

  // Waits for the programs of `r`, whose output has ended, and closes its
  // file; its checksum, or a throw naming what failed.
  std::string Finish(Running& r) {
    const FilePipeline& pipeline = pipelines_[r.index];
    CloseIfOpen(r.source);
    std::vector<int> statuses;
    for (int& pid : r.pids) {
      statuses.push_back(runner_.WaitProgram(pid));
      pid = -1;
    }
    r.pids.clear();
    const int closed = ::close(r.file);
    const int error = errno;
    r.file = -1;
    ThrowIfInterrupted();
    for (std::size_t i = statuses.size(); i-- > 0;) {
      if (!Succeeded(statuses[i]))
        throw ToolError(pipeline.programs[i].at(0) + " failed " + pipeline.doing.at(i));
    }
    if (closed != 0) throw SystemError("cannot write " + pipeline.file, error);
    return r.sha.HexDigest();
  }

 private:
  CommandRunner& runner_;
  const std::vector<FilePipeline>& pipelines_;
  std::list<Running> running_;
};

}  // namespace

std::vector<std::string> RunFilePipelines(CommandRunner& runner,
                                          const std::vector<FilePipeline>& pipelines, int at_once) {
  std::vector<std::string> checksums(pipelines.size());
  RunningSet set(runner, pipelines);
  std::list<Running>& running = set.running();
  std::vector<char> buffer(kChunk);
  std::size_t next = 0;
  while (next < pipelines.size() || !running.empty()) {
    while (next < pipelines.size() && static_cast<int>(running.size()) < std::max(at_once, 1))
      set.Start(next++);
    std::vector<pollfd> polled;
    for (const Running& r : running) polled.push_back({r.source, POLLIN, 0});
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno != EINTR) throw SystemError("cannot wait for the archive programs", errno);
      ThrowIfInterrupted();
      continue;
    }
    auto r = running.begin();
    for (const pollfd& p : polled) {
      if (p.revents == 0) {
        ++r;
        continue;
      }
      const ssize_t got = ::read(r->source, buffer.data(), buffer.size());
      if (got < 0 && errno != EINTR)
        throw SystemError("cannot read the output of " + pipelines[r->index].programs.back().at(0),
                          errno);
      if (got > 0) {
        WriteAll(r->file, buffer.data(), static_cast<std::size_t>(got), pipelines[r->index].file);
        r->sha.Update(buffer.data(), static_cast<std::size_t>(got));
      }
      if (got != 0) {
        ++r;
        continue;
      }
      checksums[r->index] = set.Finish(*r);
      r = running.erase(r);
    }
  }
  return checksums;
}

}  // namespace installer::authoring
