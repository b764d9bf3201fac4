#pragma once
// A detached signature checked by gpgv the same way in every tool: the
// signed text and the signature, each at most its size limit, are copied
// into a private directory that nobody else can change; gpgv checks the
// copies there with named keyrings alone (the directory is its home, so
// nothing of a user's own configuration or keys is read), and its status
// output is read back into a verdict.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "medium/signature_check.h"
#include "system/command_runner.h"
#include "system/working_files.h"

namespace installer {

// The largest signature read: a detached signature by a few keys takes a
// few hundred bytes.
inline constexpr std::size_t kSignatureLimit = 1u << 20;

// The files made in the private directory: the copies of the signed text
// and of the signature that gpgv reads, and what gpgv says.
inline constexpr std::array<std::string_view, 4> kSignatureWorkingFiles = {
    "list.sum", "list.sig", "gpgv.status", "gpgv.errors"};

// The private directory of a check.
class SignatureDirectory {
 public:
  virtual ~SignatureDirectory() = default;
  // Its absolute path, empty when it could not be had.
  virtual const std::string& path() const = 0;
  // Makes the file `leaf` (one of kSignatureWorkingFiles) empty, open for
  // reading and writing, never through a link; -1 with errno.
  virtual int Create(std::string_view leaf) = 0;
};

// The run's working files as the private directory; they must hold
// kSignatureWorkingFiles (WorkingFiles::Add), and go with the others.
class WorkingFilesDirectory final : public SignatureDirectory {
 public:
  explicit WorkingFilesDirectory(const WorkingFiles& files) : files_(files) {}
  const std::string& path() const override { return files_.directory(); }
  int Create(std::string_view leaf) override;

 private:
  const WorkingFiles& files_;
};

// A private directory of its own under `temporary` (owner-only, made by
// mkdtemp), gone with everything made in it at the end. path() is empty,
// with errno set, when it could not be made.
class TemporarySignatureDirectory final : public SignatureDirectory {
 public:
  explicit TemporarySignatureDirectory(const std::string& temporary);
  ~TemporarySignatureDirectory() override;
  TemporarySignatureDirectory(const TemporarySignatureDirectory&) = delete;
  TemporarySignatureDirectory& operator=(const TemporarySignatureDirectory&) = delete;
  const std::string& path() const override { return path_; }
  int Create(std::string_view leaf) override;

 private:
  std::string path_;
  std::vector<std::string> made_;
};

// What a check found: gpgv's verdict, or, when a copy could not be made,
// the file of the private directory (`failed_leaf`) and errno (`error`).
struct SignatureCheck {
  SignatureVerdict verdict;
  std::string failed_leaf;  // empty when gpgv was asked
  int error = 0;
};

// Copies `text` and `signature` into `directory` and has gpgv (`gpgv`, an
// absolute path) check the copy of the signature against the copy of the
// text with the keys of `keyrings` (absolute paths) alone.
SignatureCheck CheckDetachedSignature(CommandRunner& runner, SignatureDirectory& directory,
                                      const std::string& gpgv,
                                      const std::vector<std::string>& keyrings,
                                      std::string_view text, std::string_view signature);

}  // namespace installer
