// gpgv's verdict read from any status lines, wait status and error text.
// A signature is good only when gpgv ended with status 0 and said GOODSIG
// and VALIDSIG, and said no BADSIG, ERRSIG, EXPKEYSIG, REVKEYSIG or EXPSIG;
// one bad line more never leaves it good. Lines that are not status lines
// change nothing. A key is named only by a full fingerprint in upper case,
// and the verdict is always put in words, naming the key when it is
// known and gpgv could check the signature.
//
// Input: the wait status in decimal on the first line, then the status
// lines, a line "%%", and gpgv's error text. Without the "%%" line the
// error text is empty.
#include <sys/wait.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "medium/signature_check.h"

namespace {

using fuzzing::Require;
using installer::SignatureVerdict;

constexpr std::string_view kPrefix = "[GNUPG:] ";

// Whether a line of `status` is the status keyword `keyword`.
bool Says(std::string_view status, std::string_view keyword) {
  while (!status.empty()) {
    const std::size_t end = status.find('\n');
    std::string_view line = status.substr(0, end);
    status.remove_prefix(end == std::string_view::npos ? status.size() : end + 1);
    if (!line.starts_with(kPrefix)) continue;
    line.remove_prefix(kPrefix.size());
    if (line.starts_with(keyword) && (line.size() == keyword.size() || line[keyword.size()] == ' '))
      return true;
  }
  return false;
}

// `status` with only the lines that begin as status lines.
std::string StatusLinesOf(std::string_view status) {
  std::string kept;
  while (!status.empty()) {
    const std::size_t end = status.find('\n');
    const std::string_view line = status.substr(0, end);
    status.remove_prefix(end == std::string_view::npos ? status.size() : end + 1);
    if (line.starts_with(kPrefix)) kept += std::string(line) + "\n";
  }
  return kept;
}

bool Same(const SignatureVerdict& a, const SignatureVerdict& b) {
  return a.kind == b.kind && a.key == b.key && a.detail == b.detail;
}

void CheckVerdict(const SignatureVerdict& verdict, std::string_view status, int wait_status) {
  if (verdict.kind == SignatureVerdict::Kind::kGood) {
    Require(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0,
            "a good signature needs gpgv's exit status 0");
    Require(Says(status, "GOODSIG") && Says(status, "VALIDSIG"),
            "a good signature needs GOODSIG and VALIDSIG");
    for (std::string_view bad : {"BADSIG", "ERRSIG", "EXPKEYSIG", "REVKEYSIG", "EXPSIG"})
      Require(!Says(status, bad), "a signature with bad news is never good");
  }
  if (!verdict.key.empty()) {
    Require(installer::IsFingerprint(verdict.key), "a key is named by its full fingerprint");
    for (const char c : verdict.key)
      Require(std::isxdigit(static_cast<unsigned char>(c)) != 0 &&
                  std::islower(static_cast<unsigned char>(c)) == 0,
              "a fingerprint is given in upper case");
  }
  if (verdict.kind == SignatureVerdict::Kind::kRejected ||
      verdict.kind == SignatureVerdict::Kind::kFailed)
    Require(!verdict.detail.empty(), "a rejection or failure says what went wrong");
  const std::string words = installer::DescribeVerdict(verdict);
  Require(!words.empty(), "a verdict is put in words");
  // A signature gpgv cannot check at all is not said to be by any key.
  Require(verdict.key.empty() || verdict.kind == SignatureVerdict::Kind::kFailed ||
              words.find(verdict.key) != std::string::npos,
          "a known key is named in the words");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzzing::AsText(data, size);
  const std::size_t newline = input.find('\n');
  const std::string first(input.substr(0, newline));
  const std::string_view rest =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  int wait_status = 0;
  try {
    wait_status = std::stoi(first);
  } catch (const std::exception&) {
    wait_status = 0;
  }
  const auto [split_status, split_errors] = fuzzing::SplitAt(rest, "%%\n");
  const std::string_view status = split_status.data() == nullptr ? rest : split_status;
  const std::string_view errors = split_status.data() == nullptr ? std::string_view() : split_errors;

  const SignatureVerdict verdict = installer::ReadGpgvStatus(status, wait_status, errors);
  CheckVerdict(verdict, status, wait_status);
  Require(Same(installer::ReadGpgvStatus(StatusLinesOf(status), wait_status, errors), verdict),
          "lines that are not status lines change nothing");
  for (const char* bad : {"BADSIG 0123456789ABCDEF Other", "ERRSIG 0123456789ABCDEF 1 8 00 0 9 -",
                          "EXPSIG 0123456789ABCDEF Other"}) {
    std::string worse(status);
    if (!worse.empty() && !worse.ends_with('\n')) worse += '\n';
    worse += std::string(kPrefix) + bad + "\n";
    const SignatureVerdict after = installer::ReadGpgvStatus(worse, wait_status, errors);
    Require(after.kind != SignatureVerdict::Kind::kGood, "a bad line more is never good");
    CheckVerdict(after, worse, wait_status);
  }
  return 0;
}
