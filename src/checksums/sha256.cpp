/*
 * Streams bytes through nettle's SHA-256 context and turns the digest into hex text. FileChecksum
 * opens and vets a path, then hands the descriptor to DescriptorChecksum, which feeds one Sha256
 * object block by block. Failures come back as an empty string with errno left for the caller.
 */
#include "checksums/sha256.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace installer::checking {

Sha256::Sha256() { sha256_init(&context_); }

void Sha256::Update(const void* data, std::size_t size) {
  sha256_update(&context_, size, static_cast<const std::uint8_t*>(data));
}

std::string Sha256::HexDigest() {
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context_, sizeof digest, digest);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t byte : digest) {
    // High half first: byte 0x3f gives '3', then 'f'.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xf];
  }
  return hex;
}

std::string FileChecksum(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, before fstat can reject it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat status {};
  const bool known = ::fstat(fd, &status) == 0;
  if (!known || !S_ISREG(status.st_mode)) {
    const int error = !known ? errno : S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = error;
    return {};
  }
  const std::string checksum = DescriptorChecksum(fd);
  // Saved because close may overwrite the errno of a failed read.
  const int error = errno;
  ::close(fd);
  errno = error;
  return checksum;
}

std::string DescriptorChecksum(int fd) {
  Sha256 sha;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {};
    if (got == 0) break;
    sha.Update(buffer.data(), static_cast<std::size_t>(got));
  }
  return sha.HexDigest();
}

}  // namespace installer::checking
