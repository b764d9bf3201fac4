// mkmedium stopped by an interrupt, hang-up or termination signal while a
// child runs: the child ends with it, every hidden directory goes, and the
// output directory and the image are as they were.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// Stopped while the image is written, or while the archives are (their
// compressor then runs beside tar, its output read as it comes).
TEST(MkmediumInterrupt, LeavesNothingBehind) {
  const struct {
    std::string program;  // the one that takes its time
    std::string option;
  } stages[] = {{"xorriso", "--iso=m.iso"}, {"pigz", "--gzip"}};
  for (const auto& stage : stages)
    for (const char* signal_name : {"INT", "TERM", "HUP"}) {
      SCOPED_TRACE(signal_name + (" in " + stage.program));
      ScratchDir dir;
      dir.Write("staging/a", "a");
      dir.Write("m.manifest", "title T\nmodule M [all]\n  optional \"A\" 02: a\n");
      dir.Write("medium/notes", "an earlier medium's notes");
      // A program that says it has started, then takes its time.
      const std::string program = "bin/" + stage.program;
      dir.Write(program, "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 30\n");
      ASSERT_EQ(chmod((dir / program).c_str(), 0755), 0);
      ProgramCall call;
      call.program = "/bin/sh";
      call.arguments = {"-c",
                        // A command started in the background ignores the
                        // interrupt; env gives it back its default.
                        "env --default-signal=INT \"$0\" " + stage.option +
                            " m.manifest staging medium & pid=$!\n"
                            "while [ ! -s " +
                            program +
                            ".pid ]; do sleep 0.05; done\n"
                            "kill -" +
                            std::string(signal_name) +
                            " $pid\n"
                            "wait $pid\n"
                            "echo $?\n",
                        MKMEDIUM_BINARY};
      call.directory = dir.path();
      call.environment = {{"PATH", dir / "bin" + ":/usr/bin:/bin"}};
      call.timeout_seconds = 20;
      const ProgramRun run = RunProgram(call);
      ASSERT_FALSE(run.timed_out);
      const int number = std::string(signal_name) == "INT"    ? SIGINT
                         : std::string(signal_name) == "TERM" ? SIGTERM
                                                              : SIGHUP;
      EXPECT_EQ(run.out, std::to_string(128 + number) + "\n") << run.err;
      // The shell may add its own word for the signal.
      EXPECT_TRUE(run.err.starts_with("mkmedium: stopped by signal " + std::to_string(number) +
                                      "; medium is as it was\n"))
          << run.err;
      std::vector<std::string> left = {"bin/",         "m.manifest", "medium/",
                                       "medium/notes", "staging/",   "staging/a"};
      left.insert(left.begin() + 1, {program, program + ".pid"});
      EXPECT_EQ(dir.List(), left);
      // The program, signalled with it, ends at once: gone, or a zombie that
      // nobody has reaped yet.
      const std::string child = dir.Read(program + ".pid");
      const std::string proc = "/proc/" + child.substr(0, child.size() - 1) + "/stat";
      std::string stat;
      for (int tries = 0; tries < 100; ++tries) {
        stat = testing_support::ReadFile(proc);
        const std::size_t state = stat.rfind(") ");
        if (stat.empty() || (state != std::string::npos && stat[state + 2] == 'Z')) break;
        ::usleep(50000);
      }
      const std::size_t state = stat.rfind(") ");
      EXPECT_TRUE(stat.empty() || (state != std::string::npos && stat[state + 2] == 'Z')) << stat;
    }
}

}  // namespace
