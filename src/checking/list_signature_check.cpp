/*
 * Reads a checksum list and its signature from the medium into memory and has gpgv judge the pair.
 * A file that cannot be read, or a verdict other than good, becomes a problem in the report and
 * the check still returns true; false is kept for failures in the private working directory, which
 * `error` explains. The list is read first, so when that fails the signature is not opened and
 * gets no finding of its own.
 */
#include "checking/list_signature_check.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "medium/checksum_list.h"
#include "medium/detached_signature.h"
#include "medium/signature_check.h"
#include "medium/small_file.h"

namespace installer::checking {

namespace {

// The medium file `name` read whole, or the finding that it cannot be.
bool ReadMediumFile(const MediumFiles& files, const std::string& path, const std::string& name,
                    std::size_t limit, const std::string& missing, Report& report,
                    std::string& text) {
  MediumFile file = files.Open(name);
  // The caller supplies the words for a missing file, since the list and the signature need
  // different ones; the other failures to open share NotReadBecause.
  if (file.status == MediumFile::Status::kMissing) {
    report.Problem(path, missing);
    return false;
  }
  if (file.status != MediumFile::Status::kOpened) {
    report.Problem(path, NotReadBecause(file));
    return false;
  }
  // The descriptor belongs to this function once Open succeeds. It is closed before the result is
  // looked at, so a failed read releases it too.
  SmallFile read = ReadOpenFile(file.fd, limit);
  ::close(file.fd);
  if (read.status != SmallFile::Status::kRead) {
    report.Problem(path, std::string("cannot be read: ") + std::strerror(read.error));
    return false;
  }
  text = std::move(read.text);
  return true;
}

}  // namespace

bool CheckListSignature(const MediumFiles& files, const std::string& directory, int variant,
                        const std::vector<std::string>& keyrings, const std::string& gpgv,
                        const std::string& temporary, CommandRunner& runner, Report& report,
                        std::string& error) {
  TemporarySignatureDirectory work(temporary);
  if (work.path().empty()) {
    error = temporary + ": cannot make a private directory: " + std::strerror(errno);
    return false;
  }
  const std::string list_name(kChecksumListNames[variant]);
  const std::string signature_name(kSignatureNames[variant]);
  const std::string list_path = directory + "/" + list_name;
  const std::string signature_path = directory + "/" + signature_name;
  std::string list, signature;
  if (!ReadMediumFile(files, list_path, list_name, kChecksumListLimit, kNoSignedList, report, list))
    return true;
  if (!ReadMediumFile(files, signature_path, signature_name, kSignatureLimit,
                      NoSignature(list_path), report, signature))
    return true;
  const SignatureCheck check =
      CheckDetachedSignature(runner, work, gpgv, keyrings, list, signature);
  // Looked at before the verdict: trouble here ends the check through `error` and is not reported
  // as a finding about the medium.
  if (!check.failed_leaf.empty()) {
    error = work.path() + ": " + std::strerror(check.error);
    return false;
  }
  if (check.verdict.kind != SignatureVerdict::Kind::kGood)
    report.Problem(signature_path, DescribeVerdict(check.verdict));
  return true;
}

}  // namespace installer::checking
