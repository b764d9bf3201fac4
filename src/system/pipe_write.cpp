/*
 * Writes to a pipe with SIGPIPE blocked in the calling thread, so a vanished reader shows up only
 * as EPIPE. The three entry points share Write and differ in whether they retry on EINTR and
 * whether they continue after a partial write.
 */
#include "system/pipe_write.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace installer {

namespace {

ssize_t Write(int fd, std::string_view data, bool retry) {
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  ssize_t written;
  do {
    written = ::write(fd, data.data(), data.size());
  } while (retry && written < 0 && errno == EINTR);
  // Kept because the signal calls below may change errno, which the caller reads.
  const int error = errno;
  if (written < 0 && error == EPIPE) {
    // The write raised SIGPIPE for this thread; it is taken here, before
    // the signal mask is restored.
    const timespec now{0, 0};
    // The zero timeout only polls, so this cannot hang when no signal is pending.
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

}  // namespace

ssize_t WriteToPipe(int fd, std::string_view data) { return Write(fd, data, true); }

ssize_t WriteToPipeInterruptibly(int fd, std::string_view data) { return Write(fd, data, false); }

bool WriteAllToPipe(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = WriteToPipe(fd, data);
    if (written < 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace installer
