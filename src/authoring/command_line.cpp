/*
 * Turns mkmedium's arguments into an Invocation and holds the texts for help, version and usage
 * errors. ParseCommandLine walks the words once, storing options as it meets them and collecting
 * operands, which it counts only at the end. Names given to --toc and --gzip become positions in
 * shared tables, so the result carries indexes instead of spellings. Faults leave as ToolError
 * exceptions, while ReportUsageError prints a reason and returns the exit status.
 */
#include "authoring/command_line.h"

#include <optional>
#include <string_view>

#include "authoring/authoring_error.h"
#include "medium/medium_names.h"
#include "system/option_words.h"

namespace installer::authoring {

// The synopsis must stay alone on the first line, since ReportUsageError cuts the text at the
// first newline.
const char kUsage[] =
    "Usage: mkmedium [OPTION]... MANIFEST STAGING_DIR OUTPUT_DIR\n"
    "Writes the medium that MANIFEST describes, with the files of STAGING_DIR, into\n"
    "OUTPUT_DIR: the table of contents, one tar archive per archive volume and the\n"
    "installer, named install.\n"
    "  --toc=NAME          name of the table of contents: 01.toc (the default),\n"
    "                      01.toc;1, 01.toc-1, 01.TOC, 01.TOC;1 or 01.TOC-1; the plain\n"
    "                      archives take the matching suffix (02.tar, ... 02.TAR-1)\n"
    "  --gzip[=ENDING]     gzip-compressed archives VVtar.z (the default), VVtar.Z or\n"
    "                      VVTAR.Z, after ENDING tar.z, tar.Z or TAR.Z\n"
    "  --add=FILE          copy FILE onto the medium too, such as a translation file\n"
    "  --installer=FILE    copy FILE onto the medium as the installer (the default is\n"
    "                      the installer built or installed with mkmedium)\n"
    "  --no-installer      leave the installer out\n"
    "  --iso=FILE          write an ISO 9660 image of OUTPUT_DIR, with Rock Ridge and\n"
    "                      Joliet names, into FILE (needs xorriso)\n"
    "  --sign=KEY          sign the checksum list with KEY from gpg's keyring: a\n"
    "                      detached signature 00.sig beside 00.sum (00.SIG;1 beside\n"
    "                      00.SUM;1, and so on), which the installer checks\n"
    "  --no-warn-unnamed   say nothing of staged files that no manifest line names\n"
    "  --help              print this text and exit\n"
    "  --version           print the version and exit\n"
    "Exit status: 0 when the medium is written, 1 when it is refused (nothing is\n"
    "changed then), 2 for a usage error.\n";

// INSTALLER_VERSION must be a string literal, as it is joined with its neighbours at compile time.
const char kVersion[] = "mkmedium " INSTALLER_VERSION "\n";

int ReportUsageError(std::ostream& err, const std::string& reason) {
  const std::string_view usage(kUsage);
  err << reason << '\n'
      << usage.substr(0, usage.find('\n') + 1) << "Try 'mkmedium --help' for more information.\n";
  return kUsageErrorStatus;
}

namespace {

// The value of `--name=value` or `--name value`; advances `i` past it.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& i,
                                       const std::string& name) {
  // The qualification is needed: the plain name would find this wrapper and recurse. ToolError
  // goes along as the maker of the exception.
  return installer::OptionValue(arguments, i, name, ToolError);
}

int TocNameIndex(const std::string& name) {
  // The position found becomes name_variant, so the order of kTocNames carries meaning. The
  // comparison is exact, case included.
  for (std::size_t i = 0; i < kTocNames.size(); ++i)
    if (kTocNames[i] == name) return static_cast<int>(i);
  throw ToolError("--toc: '" + name +
                  "' is none of 01.toc, 01.toc;1, 01.toc-1, 01.TOC, 01.TOC;1, 01.TOC-1");
}

int CompressedIndex(const std::string& ending) {
  // The first two characters of a probe are the volume number's place and are skipped: "tar.Z"
  // matches a probe that reads "tar.Z" from its third character on. Case decides between tar.z and
  // tar.Z.
  for (std::size_t i = 0; i < kCompressedProbes.size(); ++i)
    if (kCompressedProbes[i].substr(2) == ending) return static_cast<int>(i);
  throw ToolError("--gzip: '" + ending + "' is none of tar.z, tar.Z, TAR.Z");
}

}  // namespace

Invocation ParseCommandLine(const std::vector<std::string>& arguments) {
  Invocation invocation;
  std::vector<std::string> operands;
  bool options_end = false;
  // Word 0 is the program's name. OptionValue may move i on when the value is a word of its own,
  // so the loop must not assume one word per option.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (IsOperand(word, options_end)) {
      operands.push_back(word);
    } else if (word == "--") {
      // The flag is handed to IsOperand for every later word, which lets an operand begin with a
      // dash.
      options_end = true;
    } else if (word == "--help") {
      // Returning at once skips the operand count, so --help works alone; a fault in an earlier
      // word has already been thrown.
      invocation.help = true;
      return invocation;
    } else if (word == "--version") {
      invocation.version = true;
      return invocation;
    } else if (word == "--no-installer") {
      // This and --installer set the same field, so the later of the two decides.
      invocation.installer = InstallerChoice::kNone;
    } else if (word == "--no-warn-unnamed") {
      invocation.warn_unnamed = false;
    } else if (word == "--gzip") {
      // The bare form never takes the next word as its ending: in "--gzip MANIFEST" that word is
      // an operand. Hence OptionValue is not used here.
      invocation.options.compressed_probe = 0;
    } else if (word.starts_with("--gzip=")) {
      // 7 is the length of "--gzip=", so "--gzip=TAR.Z" passes on "TAR.Z".
      invocation.options.compressed_probe = CompressedIndex(word.substr(7));
    } else if (auto toc = OptionValue(arguments, i, "--toc")) {
      invocation.options.name_variant = TocNameIndex(*toc);
    } else if (auto add = OptionValue(arguments, i, "--add")) {
      // Repeats add up here, in the order given, while a repeated --toc or --iso replaces the
      // earlier value.
      invocation.options.extra_files.push_back(*add);
    } else if (auto installer = OptionValue(arguments, i, "--installer")) {
      invocation.installer = InstallerChoice::kFile;
      invocation.options.installer = *installer;
    } else if (auto iso = OptionValue(arguments, i, "--iso")) {
      invocation.iso_image = *iso;
    } else if (auto key = OptionValue(arguments, i, "--sign")) {
      if (key->empty()) throw ToolError("--sign needs a key");
      invocation.options.signing_key = *key;
    } else {
      throw ToolError("unknown option " + word);
    }
  }
  // Counting after the loop lets options stand before, between or after the operands.
  if (operands.size() != 3)
    throw ToolError("expected MANIFEST STAGING_DIR OUTPUT_DIR, got " +
                    std::to_string(operands.size()) + " operand(s)");
  invocation.manifest = operands[0];
  invocation.staging_dir = operands[1];
  invocation.output_dir = operands[2];
  return invocation;
}

}  // namespace installer::authoring
