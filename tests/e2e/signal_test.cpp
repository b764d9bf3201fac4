// Interrupt, hang-up, termination, quit and a broken pipe while the
// dialogue waits for an answer: the process ends with 128 + the signal
// number and its working files go with it.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "doubles/child_process.h"
#include "support/scratch.h"

namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);

// The built program, its standard input a pipe that stays open until the
// test closes it, so the program waits at its questions as at a terminal.
class RunningProgram {
 public:
  RunningProgram(const std::vector<std::string>& arguments, const std::string& directory,
                 const std::vector<std::string>& environment, const std::string& output)
      : output_(output) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> argv{INSTALL_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> variables;
    for (const std::string& variable : environment) {
      const std::size_t equals = variable.find('=');
      variables[variable.substr(0, equals)] =
          equals == std::string::npos ? "" : variable.substr(equals + 1);
    }
    testing_support::ExecWords words(std::move(argv), variables);

    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      // Start as from a shell prompt: no signal blocked or ignored.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int s : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE}) signal(s, SIG_DFL);
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fds[0], 0);
      dup2(out, 1);
      dup2(out, 2);
      close(fds[0]);
      close(fds[1]);
      if (chdir(directory.c_str()) != 0) _exit(126);
      execve(INSTALL_BINARY, words.argv(), words.envp());
      _exit(127);
    }
    close(fds[0]);
    input_ = fds[1];
  }

  ~RunningProgram() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0 && !status_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0 && input_ >= 0; }

  void Answer(const std::string& text) {
    ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // True once standard output holds `text`, false if it never comes.
  bool WaitForOutput(const std::string& text) {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      if (ReadFile(output_).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void Send(int signal_number) { kill(pid_, signal_number); }
  // To the whole process group, as a terminal sends an interrupt.
  void SendToGroup(int signal_number) { kill(-pid_, signal_number); }

  // The exit status (128 + the signal for a process killed by one), or
  // nullopt if the program does not end.
  std::optional<int> Wait() {
    const auto deadline = Clock::now() + kPatience;
    int status = 0;
    while (Clock::now() < deadline) {
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

  std::string output() const { return ReadFile(output_); }

 private:
  std::string output_;
  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<int> status_;
};

// Entries of the temporary directory that are working files of the
// program.
std::vector<std::string> WorkingEntries(const ScratchDir& scratch) {
  std::vector<std::string> entries;
  for (const std::string& entry : scratch.List("tmp"))
    if (entry.starts_with("plx")) entries.push_back(entry);
  return entries;
}

class Signals : public ::testing::TestWithParam<int> {};

TEST_P(Signals, AtTheFirstQuestionEndTheRunAndLeaveNoWorkingFiles) {
  ScratchDir scratch;
  scratch.MakeDir("tmp");
  RunningProgram program({"-load"}, scratch.path(), {"TMPDIR=" + (scratch / "tmp")},
                         scratch / "output");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.WaitForOutput("Enter CD-ROM mount point: [/mnt/cdrom] ")) << program.output();
  ASSERT_FALSE(WorkingEntries(scratch).empty()) << "no working directory while asking";

  program.Send(GetParam());
  EXPECT_EQ(program.Wait(), 128 + GetParam()) << program.output();
  EXPECT_TRUE(WorkingEntries(scratch).empty()) << "working files left behind";
}

TEST_P(Signals, AtThePackageQuestionRemoveTheWorkingFilesWritten) {
  ScratchDir scratch;
  scratch.MakeDir("tmp");
  RunningProgram program({"-load"}, scratch.path(), {"TMPDIR=" + (scratch / "tmp")},
                         scratch / "output");
  ASSERT_TRUE(program.started());
  program.Answer(std::string(SAMPLE_MEDIUM_DIR) + "\n" + (scratch / "inst") + "\n\n");
  ASSERT_TRUE(program.WaitForOutput("Package numbers to load: [all] ")) << program.output();
  ASSERT_GE(WorkingEntries(scratch).size(), 2u) << "no working file written while asking";

  program.Send(GetParam());
  EXPECT_EQ(program.Wait(), 128 + GetParam()) << program.output();
  EXPECT_TRUE(WorkingEntries(scratch).empty()) << "working files left behind";
}

INSTANTIATE_TEST_SUITE_P(Each, Signals,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return std::string(sigabbrev_np(param_info.param));
                         });

// A medium whose decompressor takes `seconds` before it works, so that a
// signal can arrive while an archive is read and extracted. Each
// decompressor notes its process id in "gunzips".
void SlowMedium(const ScratchDir& scratch, int seconds) {
  scratch.MakeDir("bin");
  const std::string gunzips = scratch / "gunzips";
  scratch.Write("bin/gunzip", "#!/bin/sh\necho $$ >> '" + gunzips + "'\nsleep " +
                                  std::to_string(seconds) + "\nexec gzip -d \"$@\"\n");
  chmod((scratch / "bin/gunzip").c_str(), 0755);
  scratch.MakeDir("cdrom");
  for (const char* name : {"01.toc", "02tar.z", "03tar.z"})
    scratch.Write(std::string("cdrom/") + name,
                  ReadFile(std::string(SAMPLE_MEDIUM_DIR) + "-gzip/" + name));
}

// A load of the slow medium, started and answered up to the moment its
// first archive is read.
class SignalsWhileLoading : public ::testing::Test {
 protected:
  void StartLoad(int decompressor_seconds) {
    scratch_.MakeDir("tmp");
    SlowMedium(scratch_, decompressor_seconds);
    program_ = std::make_unique<RunningProgram>(
        std::vector<std::string>{"-load"}, scratch_.path(),
        std::vector<std::string>{"TMPDIR=" + (scratch_ / "tmp"),
                                 "PATH=" + (scratch_ / "bin") + ":/usr/local/bin:/usr/bin:/bin"},
        scratch_ / "output");
    ASSERT_TRUE(program_->started());
    program_->Answer("cdrom\ninst\n\n\n\n\n\n\n");
    ASSERT_TRUE(program_->WaitForOutput("Loading package(s), Please wait..."))
        << program_->output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  // Every decompressor the load started has ended.
  void ExpectNoDecompressorLeft() {
    const std::string pids = ReadFile(scratch_ / "gunzips");
    EXPECT_GE(std::count(pids.begin(), pids.end(), '\n'), 1) << pids;
    for (std::size_t at = 0; at < pids.size();) {
      const std::size_t end = pids.find('\n', at);
      const pid_t pid = std::stoi(pids.substr(at, end - at));
      EXPECT_NE(kill(pid, 0), 0) << "decompressor " << pid << " outlived the installer";
      at = end + 1;
    }
  }

  ScratchDir scratch_;
  std::unique_ptr<RunningProgram> program_;
};

// An interrupt from the terminal reaches the extractor too: loading reports
// a failed run, as for any other failure, with nothing moved into place,
// then leaves through the orderly exit.
TEST_F(SignalsWhileLoading, AnInterruptOfTheWholeGroupFailsTheLoad) {
  ASSERT_NO_FATAL_FAILURE(StartLoad(30));
  program_->SendToGroup(SIGINT);
  EXPECT_EQ(program_->Wait(), 1) << program_->output();
  EXPECT_NE(program_->output().find("An error has occured during loading.\n"), std::string::npos)
      << program_->output();
  EXPECT_NE(program_->output().find("\nExiting...\n"), std::string::npos);
  EXPECT_EQ(scratch_.List("inst"), std::vector<std::string>{});
  EXPECT_TRUE(WorkingEntries(scratch_).empty()) << "working files left behind";
}

// A termination or hang-up aimed at the installer alone ends the load at
// once (long before the decompressor would have done its work): its
// programs ended and waited for, nothing moved into place, the staging
// directory and the working files gone, status 128 + the signal.
TEST_F(SignalsWhileLoading, ATerminationOfTheInstallerEndsTheLoadAtOnce) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(signal_number));
    ASSERT_NO_FATAL_FAILURE(StartLoad(30));
    program_->Send(signal_number);
    EXPECT_EQ(program_->Wait(), 128 + signal_number) << program_->output();
    EXPECT_EQ(scratch_.List("inst"), std::vector<std::string>{});
    EXPECT_TRUE(WorkingEntries(scratch_).empty()) << "working files left behind";
    ExpectNoDecompressorLeft();
    program_.reset();
    std::filesystem::remove_all(scratch_.path());
    std::filesystem::create_directories(scratch_.path());
  }
}

}  // namespace
