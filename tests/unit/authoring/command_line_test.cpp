/*
 * Checks how the words of a mkmedium command line become an Invocation, and which exact message
 * refuses them. Parse supplies the program name and calls ParseCommandLine; Refusal calls Parse
 * and turns an AuthoringError into its text, so both outcomes compare as plain values.
 */
#include "authoring/command_line.h"

#include <gtest/gtest.h>

#include "authoring/authoring_error.h"

namespace installer::authoring {
namespace {

Invocation Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "mkmedium");
  return ParseCommandLine(words);
}

// Catches AuthoringError only; "accepted" matches no expected message, so an unexpected success
// fails the comparison.
std::string Refusal(const std::vector<std::string>& words) {
  try {
    Parse(words);
  } catch (const AuthoringError& fault) {
    return fault.what();
  }
  return "accepted";
}

TEST(MkmediumCommandLineTest, ReadsNamesEndingsAndFiles) {
  const Invocation plain = Parse({"m", "s", "o"});
  EXPECT_EQ(plain.manifest, "m");
  EXPECT_EQ(plain.staging_dir, "s");
  EXPECT_EQ(plain.output_dir, "o");
  EXPECT_EQ(plain.options.name_variant, 0);
  // -1 means no compression, since 0 is already the first ending, as a bare --gzip shows below.
  EXPECT_EQ(plain.options.compressed_probe, -1);

  // A value may be joined by '=' or be the next word, and "--" ends the options, so "-m" becomes
  // the manifest.
  const Invocation all = Parse(
      {"--toc=01.TOC;1", "--gzip=tar.Z", "--add", "a.nls", "--add=b.nls", "--", "-m", "s", "o"});
  // The number is the position in the list of names: 01.TOC;1 is fifth, hence 4, and tar.Z second,
  // hence 1.
  EXPECT_EQ(all.options.name_variant, 4);
  EXPECT_EQ(all.options.compressed_probe, 1);
  EXPECT_EQ(all.options.extra_files, (std::vector<std::string>{"a.nls", "b.nls"}));
  EXPECT_EQ(all.manifest, "-m");

  // --gzip takes a value only after '=': were "m" taken as its value, two operands would remain
  // and be refused.
  EXPECT_EQ(Parse({"--toc", "01.toc-1", "--gzip", "m", "s", "o"}).options.name_variant, 2);
  EXPECT_EQ(Parse({"--gzip", "m", "s", "o"}).options.compressed_probe, 0);
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
}

TEST(MkmediumCommandLineTest, ReadsTheInstallerImageAndWarningChoices) {
  const Invocation plain = Parse({"m", "s", "o"});
  EXPECT_EQ(plain.installer, InstallerChoice::kDefault);
  EXPECT_TRUE(plain.warn_unnamed);
  EXPECT_EQ(plain.iso_image, "");

  const Invocation chosen =
      Parse({"--installer=bin/install", "--iso", "m.iso", "--no-warn-unnamed", "m", "s", "o"});
  EXPECT_EQ(chosen.installer, InstallerChoice::kFile);
  EXPECT_EQ(chosen.options.installer, "bin/install");
  EXPECT_EQ(chosen.iso_image, "m.iso");
  EXPECT_FALSE(chosen.warn_unnamed);
  EXPECT_EQ(Parse({"--installer=x", "--no-installer", "m", "s", "o"}).installer,
            InstallerChoice::kNone);
}

TEST(MkmediumCommandLineTest, RefusesWhatItDoesNotKnow) {
  EXPECT_EQ(Refusal({"--toc=01.tar", "m", "s", "o"}),
            "mkmedium: --toc: '01.tar' is none of 01.toc, 01.toc;1, 01.toc-1, 01.TOC, "
            "01.TOC;1, 01.TOC-1");
  EXPECT_EQ(Refusal({"--gzip=.gz", "m", "s", "o"}),
            "mkmedium: --gzip: '.gz' is none of tar.z, tar.Z, TAR.Z");
  EXPECT_EQ(Refusal({"--zip", "m", "s", "o"}), "mkmedium: unknown option --zip");
  EXPECT_EQ(Refusal({"m", "s", "o", "--add"}), "mkmedium: --add needs a value");
  EXPECT_EQ(Refusal({"m", "s"}),
            "mkmedium: expected MANIFEST STAGING_DIR OUTPUT_DIR, got 2 operand(s)");
}

}  // namespace
}  // namespace installer::authoring
