/*
 * Checks the detached signature of a medium's checksum list with gpgv and pins the list's text
 * once the verdict is good. TrustedKeyrings chooses the keyrings; CheckListSignature reads list
 * and signature into memory, has them checked and returns an empty string on success or a message
 * naming the file at fault. Nothing is pinned on a failed path.
 */
#include "operations/list_signature.h"

#include <cerrno>
#include <cstring>

#include "medium/checksum_list.h"
#include "medium/detached_signature.h"
#include "medium/small_file.h"
#include "operations/medium_checksums.h"

namespace installer {

namespace {

// Why `file`, read from `path`, cannot be used (`missing` when it is not
// there); empty when it was read.
std::string Unusable(const SmallFile& file, const std::string& path, const std::string& missing,
                     const std::string& what) {
  // Size limits surface here as EFBIG, which is worded as "too long" instead of the system's text.
  switch (file.status) {
    case SmallFile::Status::kAbsent:
      return path + ": " + missing;
    case SmallFile::Status::kUnreadable:
      return path + ": cannot read " + what + ": " +
             (file.error == EFBIG ? std::string("too long")
                                  : std::string(std::strerror(file.error)));
    case SmallFile::Status::kRead:
      break;
  }
  return {};
}

}  // namespace

Keyrings TrustedKeyrings(const std::optional<std::string>& variable,
                         const std::string& system_directory) {
  // A variable that is set but empty counts as unset. One with a value replaces the system
  // directory entirely: an error in it is returned under the variable's name, with no fallback.
  if (variable && !variable->empty()) {
    Keyrings keyrings = KeyringFiles(*variable, false);
    if (!keyrings.error.empty())
      keyrings.error = std::string(kKeyringVariable) + ": " + keyrings.error;
    return keyrings;
  }
  return KeyringFiles(system_directory, true);
}

std::string CheckListSignature(CommandRunner& runner, const WorkingFiles& files,
                               const std::string& gpgv, const std::vector<std::string>& keyrings,
                               const std::string& directory, int variant) {
  // The same variant indexes both name tables, so list and signature stay a pair; at() throws on
  // an index outside them.
  const std::string list_path = directory + "/" + std::string(kChecksumListNames.at(variant));
  const std::string signature_path = directory + "/" + std::string(kSignatureNames.at(variant));
  const SmallFile list = ReadSmallFile(list_path, kChecksumListLimit);
  if (std::string problem = Unusable(list, list_path, kNoSignedList, "the medium's checksum list");
      !problem.empty())
    return problem;
  const SmallFile signature = ReadSmallFile(signature_path, kSignatureLimit);
  if (std::string problem = Unusable(signature, signature_path, NoSignature(list_path),
                                     "the signature of the checksum list");
      !problem.empty())
    return problem;

  // gpgv reads copies that nobody else can change, in the private
  // directory; the copy of the list is what the run goes on to use.
  WorkingFilesDirectory copies(files);
  const SignatureCheck check =
      CheckDetachedSignature(runner, copies, gpgv, keyrings, list.text, signature.text);
  // A failure on a working file is reported before the verdict is looked at, with that file's
  // path.
  if (!check.failed_leaf.empty())
    return files.directory() + "/" + check.failed_leaf + ": " + std::strerror(check.error);
  const SignatureVerdict& verdict = check.verdict;
  if (verdict.kind != SignatureVerdict::Kind::kGood)
    return signature_path + ": " + DescribeVerdict(verdict);
  // The pinned text is the one that was verified, read once above, so a later change to the list
  // on the medium does not alter it.
  PinChecksumList(directory, variant, list.text);
  return {};
}

}  // namespace installer
