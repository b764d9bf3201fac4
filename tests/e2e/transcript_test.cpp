// Runs every golden transcript in tests/e2e/transcripts: the built program
// in a fresh scratch directory, its output compared byte for byte.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/program_runner.h"
#include "support/scratch.h"
#include "support/transcript.h"
#include "transcript_files.h"

namespace {

using namespace testing_support;

// Replays recorded sessions of the program, taking the path of one transcript file as the test
// parameter. Both tests parse the file, create a scratch directory with a "tmp" inside, run the
// transcript's setup script there and build the call with CallFor. The first test gives the whole
// input and compares the results; the second repeats the run with the input cut off after
// successive lines. Setup has to come before the run, and "tmp" must be empty after it.
class Transcripts : public ::testing::TestWithParam<std::string> {};

// The program run a transcript describes, in `scratch`, with `input`.
ProgramCall CallFor(const Transcript& t, const ScratchDir& scratch, const std::string& input) {
  ProgramCall call;
  for (const std::string& argument : t.arguments)
    call.arguments.push_back(WithScratch(argument, scratch.path()));
  call.directory = scratch.path();
  // Set ahead of the transcript's own environment, so a transcript can still override TMPDIR.
  call.environment["TMPDIR"] = scratch / "tmp";
  for (const auto& [name, value] : t.environment)
    call.environment[name] = WithScratch(value, scratch.path());
  if (!t.argv0.empty()) call.argv0 = WithScratch(t.argv0, scratch.path());
  // The scratch path is filled in after the caller has cut the input, so cut positions count bytes
  // of the transcript's text, not of the expanded one.
  call.input = WithScratch(input, scratch.path());
  return call;
}

TEST_P(Transcripts, MatchByteForByte) {
  const Transcript t =
      ParseTranscript(std::filesystem::path(GetParam()).stem().string(), ReadFile(GetParam()));
  ScratchDir scratch;
  scratch.MakeDir("tmp");
  if (!t.setup.empty()) {
    const std::string setup_output = RunShell(WithScratch(t.setup, scratch.path()), scratch.path());
    // RunShell hands back only text, so a failed setup is recognised by the marker in its output.
    ASSERT_EQ(setup_output.find("[shell status"), std::string::npos) << setup_output;
  }

  const ProgramCall call = CallFor(t, scratch, t.input);

  const ProgramRun run = RunProgram(call);
  ASSERT_FALSE(run.timed_out) << "the program did not end; output so far:\n" << run.out;
  const std::string expected = WithScratch(t.expected_stdout, scratch.path());
  const std::string out = MaskNumbers(expected, run.out);
  EXPECT_EQ(out, expected) << Diff(expected, out);
  // Without this flag the error stream is not compared; it still appears in the message when the
  // status is wrong.
  if (t.check_stderr) {
    const std::string expected_err = WithScratch(t.expected_stderr, scratch.path());
    EXPECT_EQ(run.err, expected_err) << Diff(expected_err, run.err);
  }
  EXPECT_EQ(run.status, t.expected_status) << "stderr: " << run.err;
  EXPECT_TRUE(scratch.List("tmp").empty()) << "working files left behind";
  if (!t.after.empty()) {
    const std::string after = RunShell(WithScratch(t.after, scratch.path()), scratch.path());
    const std::string expected_after = WithScratch(t.expected_after, scratch.path());
    EXPECT_EQ(after, expected_after) << Diff(expected_after, after);
  }
}

// Standard input closed after every prefix of a transcript's answers: each
// run ends by itself through the orderly exit, with status 1 (end of input
// at a question) or the status of the whole transcript, and leaves no
// working file behind.
TEST_P(Transcripts, EndOfInputAfterEveryAnswerEndsCleanly) {
  const Transcript t =
      ParseTranscript(std::filesystem::path(GetParam()).stem().string(), ReadFile(GetParam()));
  // Cut positions are 0 and the byte after each newline: "1\ny\n" gives 0, 2 and 4, the last being
  // the complete input.
  std::vector<std::size_t> cuts{0};
  for (std::size_t at = t.input.find('\n'); at != std::string::npos;
       at = t.input.find('\n', at + 1))
    cuts.push_back(at + 1);
  for (std::size_t cut : cuts) {
    ScratchDir scratch;
    scratch.MakeDir("tmp");
    if (!t.setup.empty()) RunShell(WithScratch(t.setup, scratch.path()), scratch.path());
    ProgramCall call = CallFor(t, scratch, t.input.substr(0, cut));
    // A program that keeps asking after end of input shows up here as a timeout.
    call.timeout_seconds = 20;

    const ProgramRun run = RunProgram(call);
    const std::string context = "after " + std::to_string(cut) + " bytes of input";
    ASSERT_FALSE(run.timed_out) << context;
    EXPECT_TRUE(run.status == 1 || run.status == t.expected_status)
        << context << ": status " << run.status;
    const std::string exiting = "\nExiting...\n";
    // The farewell is checked in its English wording, so transcripts that set LANG are left out.
    const bool english = t.environment.count("LANG") == 0;
    if (english && t.expected_stdout.ends_with(exiting)) {
      EXPECT_TRUE(run.out.ends_with(exiting)) << context << "\n" << run.out;
    }
    EXPECT_TRUE(scratch.List("tmp").empty()) << context << ": working files left behind";
  }
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique: "load-all" becomes "load_all", and a second file "load_all" would clash with it.
std::string NameOf(const ::testing::TestParamInfo<std::string>& param_info) {
  std::string name = std::filesystem::path(param_info.param).stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Golden, Transcripts, ::testing::ValuesIn(kTranscriptFiles), NameOf);

}  // namespace
