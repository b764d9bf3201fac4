#include "operations/list_signature.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "medium/checksum_list.h"
#include "medium/small_file.h"
#include "operations/medium_checksums.h"
#include "system/file_io.h"

namespace installer {

namespace {

// The largest signature read: a detached signature by a few keys takes a
// few hundred bytes.
constexpr std::size_t kSignatureLimit = 1u << 20;

// A working file, opened empty for reading and writing; -1 with errno.
int OpenEmpty(const WorkingFiles& files, std::string_view leaf) {
  return files.Open(leaf, O_RDWR | O_CREAT | O_TRUNC);
}

// Writes `text` into the working file `leaf`; returns the error for the
// error stream, empty when written.
std::string WriteCopy(const WorkingFiles& files, std::string_view leaf, std::string_view text) {
  const std::string path = files.directory() + "/" + std::string(leaf);
  const int fd = OpenEmpty(files, leaf);
  if (fd < 0) return path + ": " + std::strerror(errno);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t done = Io().Write(fd, text.data() + written, text.size() - written);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      const int error = done < 0 ? errno : EIO;
      Io().Close(fd);
      return path + ": " + std::strerror(error);
    }
    written += static_cast<std::size_t>(done);
  }
  if (Io().Close(fd) != 0) return path + ": " + std::strerror(errno);
  return {};
}

// Why `file`, read from `path`, cannot be used (`missing` when it is not
// there); empty when it was read.
std::string Unusable(const SmallFile& file, const std::string& path, const std::string& missing,
                     const std::string& what) {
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
  if (std::string error = WriteCopy(files, kSignatureWorkingFiles[0], list.text); !error.empty())
    return error;
  if (std::string error = WriteCopy(files, kSignatureWorkingFiles[1], signature.text);
      !error.empty())
    return error;
  const int status_fd = OpenEmpty(files, kSignatureWorkingFiles[2]);
  const int error_fd = status_fd < 0 ? -1 : OpenEmpty(files, kSignatureWorkingFiles[3]);
  if (status_fd < 0 || error_fd < 0) {
    const std::string failed(kSignatureWorkingFiles[status_fd < 0 ? 2 : 3]);
    const std::string reason = std::strerror(errno);
    if (status_fd >= 0) ::close(status_fd);
    return files.directory() + "/" + failed + ": " + reason;
  }
  GpgvRequest request;
  request.gpgv = gpgv;
  request.home = files.directory();
  request.keyrings = keyrings;
  request.signature = files.directory() + "/" + std::string(kSignatureWorkingFiles[1]);
  request.data = files.directory() + "/" + std::string(kSignatureWorkingFiles[0]);
  request.status_fd = status_fd;
  request.error_fd = error_fd;
  const SignatureVerdict verdict = RunGpgv(runner, request);
  ::close(status_fd);
  ::close(error_fd);
  if (verdict.kind != SignatureVerdict::Kind::kGood)
    return signature_path + ": " + DescribeVerdict(verdict);
  PinChecksumList(directory, variant, list.text);
  return {};
}

}  // namespace installer
