/*
 * Has gpgv check a signature against a text, working on copies in a private directory.
 * CheckDetachedSignature makes both copies, creates two empty output files and calls RunGpgv,
 * which waits for the program and passes its output and exit status to ReadGpgvStatus for the
 * verdict. The positions in kSignatureWorkingFiles are relied on throughout: text, signature,
 * status output, error output. Files made through WorkingFilesDirectory are left to their owner to
 * delete, while TemporarySignatureDirectory deletes its own when destroyed.
 */
#include "medium/detached_signature.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "system/file_io.h"

namespace installer {

namespace {

// The most of gpgv's status and error output read back: far beyond what it
// says of one signature.
constexpr std::size_t kOutputLimit = 1u << 16;

// pread takes its own offset, so reading starts at the beginning wherever writing left the file
// position. The limit is tested before each read, so the text can exceed it by less than one
// buffer. A read error ends the text early without being reported.
std::string ReadBack(int fd) {
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  while (text.size() < kOutputLimit) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return text;
}

// Writes `text` to `fd` whole; false with errno.
bool WriteAll(int fd, std::string_view text) {
  // A write may take only part of the text, so the loop goes on from what was written. A write of
  // zero bytes sets no errno, hence the EIO.
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t done = Io().Write(fd, text.data() + written, text.size() - written);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(done);
  }
  return true;
}

// Makes `leaf` in `directory` holding `text`, and closes it; false with
// errno.
bool MakeCopy(SignatureDirectory& directory, std::string_view leaf, std::string_view text) {
  const int fd = directory.Create(leaf);
  if (fd < 0) return false;
  if (!WriteAll(fd, text)) {
    // Closing may change errno, and the caller reports the error of the write.
    const int error = errno;
    Io().Close(fd);
    errno = error;
    return false;
  }
  // The result of closing counts, because a delayed write error may show up only here.
  return Io().Close(fd) == 0;
}

// Runs gpgv on the copies in `home`, its status and error output going to
// the open, empty files `status_fd` and `error_fd`, and waits for it.
SignatureVerdict RunGpgv(CommandRunner& runner, const std::string& gpgv,
                         const std::vector<std::string>& keyrings, const std::string& home,
                         int status_fd, int error_fd) {
  std::vector<std::string> argv = {gpgv, "--homedir", home, "--status-fd", "1"};
  for (const std::string& keyring : keyrings) {
    argv.push_back("--keyring");
    argv.push_back(keyring);
  }
  // Ends the options; gpgv then expects the signature first and the signed text second.
  argv.push_back("--");
  argv.push_back(home + "/" + std::string(kSignatureWorkingFiles[1]));
  argv.push_back(home + "/" + std::string(kSignatureWorkingFiles[0]));
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int pid = runner.StartProgram(argv, input, status_fd, error_fd);
  // Saved before input is closed, which could overwrite the reason for a failed start.
  const int error = errno;
  if (input >= 0) ::close(input);
  if (pid < 0) {
    SignatureVerdict verdict;
    verdict.detail = "cannot start " + gpgv + ": " + std::strerror(error);
    return verdict;
  }
  const int status = runner.WaitProgram(pid);
  // Read only after the wait, when gpgv has finished writing.
  return ReadGpgvStatus(ReadBack(status_fd), status, ReadBack(error_fd));
}

}  // namespace

int WorkingFilesDirectory::Create(std::string_view leaf) {
  return files_.Open(leaf, O_RDWR | O_CREAT | O_TRUNC);
}

TemporarySignatureDirectory::TemporarySignatureDirectory(const std::string& temporary) {
  std::string pattern = temporary + "/checkmedium-XXXXXX";
  // path_ is set only on success, so an empty path also tells the destructor that there is nothing
  // to remove.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TemporarySignatureDirectory::~TemporarySignatureDirectory() {
  if (path_.empty()) return;
  for (const std::string& file : made_) ::unlink(file.c_str());
  ::rmdir(path_.c_str());
}

int TemporarySignatureDirectory::Create(std::string_view leaf) {
  const std::string file = path_ + "/" + std::string(leaf);
  // O_EXCL makes a second Create of the same leaf fail with EEXIST. So made_ lists only files
  // created here, and the destructor unlinks no others.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) made_.push_back(file);
  return fd;
}

SignatureCheck CheckDetachedSignature(CommandRunner& runner, SignatureDirectory& directory,
                                      const std::string& gpgv,
                                      const std::vector<std::string>& keyrings,
                                      std::string_view text, std::string_view signature) {
  SignatureCheck check;
  // Reads errno, so it must run before any other call that could change it.
  const auto failed = [&](std::string_view leaf) {
    check.failed_leaf = std::string(leaf);
    check.error = errno;
    return check;
  };
  if (!MakeCopy(directory, kSignatureWorkingFiles[0], text)) return failed(kSignatureWorkingFiles[0]);
  if (!MakeCopy(directory, kSignatureWorkingFiles[1], signature))
    return failed(kSignatureWorkingFiles[1]);
  const int status_fd = directory.Create(kSignatureWorkingFiles[2]);
  if (status_fd < 0) return failed(kSignatureWorkingFiles[2]);
  const int error_fd = directory.Create(kSignatureWorkingFiles[3]);
  if (error_fd < 0) {
    // Called before the close below, so that the errno recorded is that of the failed Create.
    failed(kSignatureWorkingFiles[3]);
    ::close(status_fd);
    return check;
  }
  check.verdict = RunGpgv(runner, gpgv, keyrings, directory.path(), status_fd, error_fd);
  ::close(status_fd);
  ::close(error_fd);
  return check;
}

}  // namespace installer
