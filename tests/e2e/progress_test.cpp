// The progress line of a long load: shown on standard error when that is a
// terminal (a pseudo-terminal here), redrawn in place, erased at the end;
// nothing on standard output, and nothing at all without a terminal or
// while the names are listed.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "doubles/child_process.h"
#include "support/scratch.h"

namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;

// A gzip-compressed copy of the sample medium whose decompressor takes a
// second before it works, so that the load lasts a few seconds.
void SlowMedium(const ScratchDir& scratch) {
  scratch.MakeDir("bin");
  scratch.Write("bin/gunzip", "#!/bin/sh\nsleep 1\nexec gzip -d \"$@\"\n");
  chmod((scratch / "bin/gunzip").c_str(), 0755);
  scratch.MakeDir("cdrom");
  for (const char* name : {"01.toc", "02tar.z", "03tar.z"})
    scratch.Write(std::string("cdrom/") + name,
                  ReadFile(std::string(SAMPLE_MEDIUM_DIR) + "-gzip/" + name));
}

struct Load {
  std::string out;     // standard output
  std::string screen;  // what reached the terminal of standard error
  int status = -1;
};

// Loads the slow medium with `answers`; standard error goes to a
// pseudo-terminal when `terminal`, else to a file.
Load LoadOnTerminal(const ScratchDir& scratch, const std::string& answers, bool terminal) {
  Load load;
  int master = -1;
  std::string slave_name;
  if (terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return load;
    slave_name = ptsname(master);
  }
  scratch.Write("answers", answers);
  std::filesystem::remove_all(scratch / "inst");
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open((scratch / "answers").c_str(), O_RDONLY);
    const int out = open((scratch / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = terminal ? open(slave_name.c_str(), O_RDWR | O_NOCTTY)
                             : open((scratch / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(scratch.path().c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    const std::string path = "PATH=" + (scratch / "bin") + ":/usr/bin:/bin";
    const std::string tmpdir = "TMPDIR=" + scratch.path();
    char* const argv[] = {const_cast<char*>(INSTALL_BINARY), const_cast<char*>("-load"), nullptr};
    char* const envp[] = {const_cast<char*>(path.c_str()), const_cast<char*>(tmpdir.c_str()),
                          nullptr};
    execve(INSTALL_BINARY, argv, envp);
    _exit(127);
  }
  if (terminal) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO once the last holder of the terminal has closed it
      load.screen.append(buffer, static_cast<std::size_t>(got));
    }
    close(master);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  load.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  load.out = ReadFile(scratch / "out");
  if (!terminal) load.screen = ReadFile(scratch / "err");
  return load;
}

// `out` without the figure of free space, which other programs change.
std::string WithoutFreeSpace(std::string out) {
  const std::string label = "Available space in megabytes: ";
  const std::size_t at = out.find(label);
  if (at != std::string::npos) out.erase(at + label.size(), out.find('\n', at) - at - label.size());
  return out;
}

// Mount point, install directory, create it, the default packages, yes,
// then the listing question.
const std::string kAnswers = "cdrom\ninst\n\n\n\n\n\n";

TEST(ProgressLine, ShownRedrawnAndErasedOnATerminal) {
  ScratchDir scratch;
  SlowMedium(scratch);
  const Load plain = LoadOnTerminal(scratch, kAnswers + "\n", false);
  ASSERT_EQ(plain.status, 0) << plain.out << plain.screen;
  EXPECT_EQ(plain.screen, "") << "nothing without a terminal";

  const Load shown = LoadOnTerminal(scratch, kAnswers + "\n", true);
  ASSERT_EQ(shown.status, 0) << shown.out;
  EXPECT_EQ(WithoutFreeSpace(shown.out), WithoutFreeSpace(plain.out))
      << "standard output is the same";
  // Redrawn in place: several drawings, each after a carriage return.
  const std::size_t first = shown.screen.find("\r02tar.z: ");
  ASSERT_NE(first, std::string::npos) << shown.screen;
  EXPECT_NE(shown.screen.find("\r", first + 1), std::string::npos);
  EXPECT_NE(shown.screen.find(" KB ("), std::string::npos) << shown.screen;
  EXPECT_NE(shown.screen.find("B/s"), std::string::npos) << shown.screen;
  EXPECT_NE(shown.screen.find("\r03tar.z: "), std::string::npos) << shown.screen;
  // Erased at the end: blanks over the last drawing, the cursor back at
  // the start of the line, and nothing after.
  const std::size_t last = shown.screen.rfind('\r', shown.screen.size() - 2);
  ASSERT_NE(last, std::string::npos);
  const std::string erased = shown.screen.substr(last + 1);
  EXPECT_EQ(erased, std::string(erased.size() - 1, ' ') + "\r") << shown.screen;
  EXPECT_TRUE(scratch.Exists("inst/tools/view"));

  // Listing the names: no progress line.
  const Load listed = LoadOnTerminal(scratch, kAnswers + "y\n", true);
  ASSERT_EQ(listed.status, 0);
  EXPECT_EQ(listed.screen, "");
  EXPECT_NE(listed.out.find("tools/view\n"), std::string::npos);
}

}  // namespace
