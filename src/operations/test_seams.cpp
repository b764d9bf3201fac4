/*
 * Holds a load at a chosen instant when an environment variable asks for it, either waiting while
 * a file exists or ending the process with SIGKILL.
 */
#include "operations/test_seams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace installer {

void PauseBeforeCommitForTest() {
  const char* file = std::getenv("INSTALL_TEST_PAUSE_BEFORE_COMMIT");
  if (file == nullptr || *file == '\0') return;
  const int fd = ::open(file, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  struct stat status {};
  while (::stat(file, &status) == 0) ::usleep(10000);
}

void KillAtStepForTest(std::size_t step) {
  static const char* const at = std::getenv("INSTALL_TEST_KILL_AT_STEP");
  if (at == nullptr || *at == '\0') return;
  // Compared as decimal text, so "07" does not match step 7.
  if (std::to_string(step) == at) ::kill(::getpid(), SIGKILL);
}

}  // namespace installer
