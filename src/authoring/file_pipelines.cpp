#include "authoring/file_pipelines.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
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

// How long to wait for more of a file when it has all been read: the
// programs write it faster than that.
constexpr int kFollowMilliseconds = 2;

// A descriptor that becomes readable when the process `pid` ends, or -1
// where the system has none.
int ProcessDescriptor(int pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Whether the last program of a pipeline can write its file itself while
// the file is read behind it for the checksum: its bytes then go into the
// file once, not through a pipe and this process as well.
bool CanFollowFiles() {
  static const bool can = [] {
    const int fd = ProcessDescriptor(static_cast<int>(::getpid()));
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }();
  return can;
}

struct Running {
  std::size_t index = 0;
  std::vector<int> pids;
  // Piped: the read end of the last program's output, copied into `file`.
  int source = -1;
  int file = -1;
  // Followed: the last program writes the file itself; `reader` reads it
  // behind it from `offset`, and `ended` is readable once it ends.
  int reader = -1;
  int ended = -1;
  off_t offset = 0;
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
      CloseIfOpen(r.reader);
      CloseIfOpen(r.ended);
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
    const bool follow = CanFollowFiles();
    if (follow) {
      r.reader = ::open(pipeline.file.c_str(), O_RDONLY | O_CLOEXEC);
      if (r.reader < 0) throw SystemError("cannot read " + pipeline.file, errno);
    }
    for (std::size_t i = 0; i < pipeline.programs.size(); ++i) {
      const std::vector<std::string>& argv = pipeline.programs[i];
      const bool last = i + 1 == pipeline.programs.size();
      int ends[2] = {-1, -1};
      if (!(follow && last)) {
        if (::pipe2(ends, O_CLOEXEC) != 0) throw SystemError("cannot make a pipe", errno);
        ::fcntl(ends[1], F_SETPIPE_SZ, kPipeSize);  // a hint: the default serves too
      }
      const int input = r.source;
      r.source = ends[0];
      const int pid = runner_.StartProgram(argv, input, ends[1] >= 0 ? ends[1] : r.file);
      const int error = errno;
      if (ends[1] >= 0) ::close(ends[1]);
      if (input >= 0) ::close(input);
      if (pid < 0) throw SystemError("cannot start " + argv.at(0), error);
      r.pids.push_back(pid);
      if (follow && last) {
        // The program holds the file now; a fault writing it is its own.
        CloseIfOpen(r.file);
        r.ended = ProcessDescriptor(pid);
        if (r.ended < 0) throw SystemError("cannot watch " + argv.at(0), errno);
      }
    }
  }

  // Reads what the last program of `r` has written to its file so far
  // into the checksum; whether there was anything.
  bool Follow(Running& r, std::vector<char>& buffer) {
    bool got_any = false;
    while (true) {
      const ssize_t got = ::pread(r.reader, buffer.data(), buffer.size(), r.offset);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw SystemError("cannot read " + pipelines_[r.index].file, errno);
      if (got == 0) return got_any;
      r.sha.Update(buffer.data(), static_cast<std::size_t>(got));
      r.offset += got;
      got_any = true;
    }
  }

  // Waits for the programs of `r`, whose output has ended, and closes its
  // file; its checksum, or a throw naming what failed.
  std::string Finish(Running& r) {
    const FilePipeline& pipeline = pipelines_[r.index];
    CloseIfOpen(r.source);
    CloseIfOpen(r.ended);
    std::vector<int> statuses;
    for (int& pid : r.pids) {
      statuses.push_back(runner_.WaitProgram(pid));
      pid = -1;
    }
    r.pids.clear();
    const int closed = r.file >= 0 ? ::close(r.file) : 0;
    const int error = errno;
    r.file = -1;
    ThrowIfInterrupted();
    for (std::size_t i = statuses.size(); i-- > 0;) {
      if (!Succeeded(statuses[i]))
        throw ToolError(pipeline.programs[i].at(0) + " failed " + pipeline.doing.at(i));
    }
    if (closed != 0) throw SystemError("cannot write " + pipeline.file, error);
    if (r.reader >= 0) {
      // Every program has ended: what is in the file now is all of it.
      std::vector<char> buffer(kChunk);
      Follow(r, buffer);
      CloseIfOpen(r.reader);
    }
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
    bool followed = false, read_more = false;
    std::vector<pollfd> polled;
    for (Running& r : running) {
      if (r.reader >= 0) {
        followed = true;
        read_more = set.Follow(r, buffer) || read_more;
        polled.push_back({r.ended, POLLIN, 0});
      } else {
        polled.push_back({r.source, POLLIN, 0});
      }
    }
    const int timeout = !followed ? -1 : read_more ? 0 : kFollowMilliseconds;
    if (::poll(polled.data(), polled.size(), timeout) < 0) {
      if (errno != EINTR) throw SystemError("cannot wait for the archive programs", errno);
      ThrowIfInterrupted();
      continue;
    }
    ThrowIfInterrupted();
    auto r = running.begin();
    for (const pollfd& p : polled) {
      if (p.revents == 0) {
        ++r;
        continue;
      }
      if (r->reader < 0) {
        const ssize_t got = ::read(r->source, buffer.data(), buffer.size());
        if (got < 0 && errno != EINTR)
          throw SystemError(
              "cannot read the output of " + pipelines[r->index].programs.back().at(0), errno);
        if (got > 0) {
          WriteAll(r->file, buffer.data(), static_cast<std::size_t>(got), pipelines[r->index].file);
          r->sha.Update(buffer.data(), static_cast<std::size_t>(got));
        }
        if (got != 0) {
          ++r;
          continue;
        }
      }
      checksums[r->index] = set.Finish(*r);
      r = running.erase(r);
    }
  }
  return checksums;
}

}  // namespace installer::authoring
