#include "checking/list_signature_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "medium/checksum_list.h"
#include "medium/signature_check.h"
#include "medium/small_file.h"

namespace installer::checking {

namespace {

constexpr std::size_t kLargestSignature = 1u << 20;

// The private directory gpgv works in, with the copies it checks; gone
// with everything in it at the end.
class PrivateDirectory {
 public:
  explicit PrivateDirectory(const std::string& temporary) {
    std::string pattern = temporary + "/checkmedium-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateDirectory() {
    if (path_.empty()) return;
    for (const std::string& file : files_) ::unlink(file.c_str());
    ::rmdir(path_.c_str());
  }
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  const std::string& path() const { return path_; }
  // A new file `leaf` holding `text`, open for reading and writing; -1
  // with errno.
  int Create(std::string_view leaf, std::string_view text) {
    const std::string file = path_ + "/" + std::string(leaf);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    files_.push_back(file);
    for (std::size_t written = 0; written < text.size();) {
      const ssize_t done = ::write(fd, text.data() + written, text.size() - written);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        const int error = done < 0 ? errno : EIO;
        ::close(fd);
        errno = error;
        return -1;
      }
      written += static_cast<std::size_t>(done);
    }
    return fd;
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// The medium file `name` read whole, or the finding that it cannot be.
bool ReadMediumFile(const MediumFiles& files, const std::string& path, const std::string& name,
                    std::size_t limit, const std::string& missing, Report& report,
                    std::string& text) {
  MediumFile file = files.Open(name);
  if (file.status == MediumFile::Status::kMissing) {
    report.Problem(path, missing);
    return false;
  }
  if (file.status != MediumFile::Status::kOpened) {
    report.Problem(path, NotReadBecause(file));
    return false;
  }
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
  PrivateDirectory work(temporary);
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
  if (!ReadMediumFile(files, signature_path, signature_name, kLargestSignature,
                      NoSignature(list_path), report, signature))
    return true;
  GpgvRequest request;
  request.gpgv = gpgv;
  request.home = work.path();
  request.keyrings = keyrings;
  request.data = work.path() + "/list.sum";
  request.signature = work.path() + "/list.sig";
  const int list_fd = work.Create("list.sum", list);
  const int signature_fd = list_fd < 0 ? -1 : work.Create("list.sig", signature);
  request.status_fd = signature_fd < 0 ? -1 : work.Create("gpgv.status", "");
  request.error_fd = request.status_fd < 0 ? -1 : work.Create("gpgv.errors", "");
  const int failure = errno;
  for (int fd : {list_fd, signature_fd})
    if (fd >= 0) ::close(fd);
  if (request.error_fd < 0) {
    if (request.status_fd >= 0) ::close(request.status_fd);
    error = work.path() + ": " + std::strerror(failure);
    return false;
  }
  const SignatureVerdict verdict = RunGpgv(runner, request);
  ::close(request.status_fd);
  ::close(request.error_fd);
  if (verdict.kind != SignatureVerdict::Kind::kGood)
    report.Problem(signature_path, DescribeVerdict(verdict));
  return true;
}

}  // namespace installer::checking
