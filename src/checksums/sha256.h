#pragma once
// SHA-256 checksums, as sha256sum prints them (64 lower-case hexadecimal
// digits), computed in the process.

#include <nettle/sha2.h>

#include <cstddef>
#include <string>

namespace installer::checking {

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, std::size_t size);
  // The checksum of everything added; the object starts afresh after it.
  std::string HexDigest();

 private:
  sha256_ctx context_;
};

// The checksum of the regular file at `path`, read once; empty when it
// cannot be read or is not a regular file (errno then tells why).
std::string FileChecksum(const std::string& path);

// The checksum of what is left to read of the open file `fd`, read to its
// end; empty on a read error (errno then tells why). `fd` stays open.
std::string DescriptorChecksum(int fd);

}  // namespace installer::checking
