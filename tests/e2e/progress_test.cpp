// The progress line of a long load: shown on standard error when that is a
// terminal (a pseudo-terminal here), redrawn in place, erased at the end;
// nothing on standard output, and nothing at all without a terminal or
// while the names are listed.

#include <fcntl.h>
#include <sys/ioctl.h>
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

// The terminal standard error goes to.
struct Terminal {
  const char* term = nullptr;  // TERM; unset when null
  unsigned short columns = 0;  // the window's width; 0: the terminal does not tell
  // A width the window takes once the line was first drawn; 0: none.
  unsigned short narrowed = 0;
};

void SetColumns(int master, unsigned short columns) {
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = columns;
  ioctl(master, TIOCSWINSZ, &size);
}

// Loads the slow medium with `answers`; standard error goes to a
// pseudo-terminal when `terminal`, else to a file. `narrowed_at` is where
// in the screen the window was narrowed.
Load LoadOnTerminal(const ScratchDir& scratch, const std::string& answers, bool terminal,
                    const Terminal& kind = {}, std::size_t* narrowed_at = nullptr) {
  Load load;
  int master = -1;
  std::string slave_name;
  if (terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return load;
    slave_name = ptsname(master);
    if (kind.columns != 0) SetColumns(master, kind.columns);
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
    const std::string term = std::string("TERM=") + (kind.term ? kind.term : "");
    char* const argv[] = {const_cast<char*>(INSTALL_BINARY), const_cast<char*>("-load"), nullptr};
    char* const envp[] = {const_cast<char*>(path.c_str()), const_cast<char*>(tmpdir.c_str()),
                          kind.term ? const_cast<char*>(term.c_str()) : nullptr, nullptr};
    execve(INSTALL_BINARY, argv, envp);
    _exit(127);
  }
  if (terminal) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO once the last holder of the terminal has closed it
      load.screen.append(buffer, static_cast<std::size_t>(got));
      if (kind.narrowed != 0 && narrowed_at && *narrowed_at == std::string::npos &&
          load.screen.find('\r') != std::string::npos) {
        SetColumns(master, kind.narrowed);
        *narrowed_at = load.screen.size();
      }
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

  // TERM unset: a terminal that says nothing of itself still shows it.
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

// The pieces of the screen between carriage returns, from `from` on.
std::vector<std::string> Drawings(const std::string& screen, std::size_t from = 0) {
  std::vector<std::string> pieces;
  for (std::size_t at = screen.find('\r', from); at != std::string::npos;) {
    const std::size_t next = screen.find('\r', at + 1);
    pieces.push_back(screen.substr(at + 1, next == std::string::npos ? std::string::npos
                                                                      : next - at - 1));
    at = next;
  }
  return pieces;
}

// The line fits the window, never reaching its last column, and follows
// it when it narrows; a terminal that says it is dumb gets no line.
TEST(ProgressLine, FitsTheWindowAndNoneOnADumbTerminal) {
  ScratchDir scratch;
  SlowMedium(scratch);
  std::size_t narrowed_at = std::string::npos;
  const Load fitted =
      LoadOnTerminal(scratch, kAnswers + "\n", true, {"xterm", 40, 20}, &narrowed_at);
  ASSERT_EQ(fitted.status, 0) << fitted.out;
  ASSERT_NE(narrowed_at, std::string::npos) << fitted.screen;
  const std::vector<std::string> before = Drawings(fitted.screen.substr(0, narrowed_at));
  ASSERT_FALSE(before.empty());
  for (const std::string& drawing : before) EXPECT_LE(drawing.size(), 39u) << drawing;
  // A drawing under way when the window narrowed (a line, blanks, the
  // line again) may still have the old width; every later one fits.
  const std::vector<std::string> after = Drawings(fitted.screen, narrowed_at);
  ASSERT_GT(after.size(), 3u) << fitted.screen;
  bool drawn_narrow = false;
  for (std::size_t i = 3; i < after.size(); ++i) {
    EXPECT_LE(after[i].size(), 19u) << after[i];
    if (after[i].find("%") != std::string::npos) drawn_narrow = true;
  }
  EXPECT_TRUE(drawn_narrow) << fitted.screen;

  const Load dumb = LoadOnTerminal(scratch, kAnswers + "\n", true, {"dumb", 80, 0});
  ASSERT_EQ(dumb.status, 0) << dumb.out;
  EXPECT_EQ(dumb.screen, "");
  EXPECT_TRUE(scratch.Exists("inst/tools/view"));
}

}  // namespace
