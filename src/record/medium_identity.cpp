/*
 * Reduces a medium to one SHA-256 in hexadecimal; without a checksum list, equivalent lines are
 * built and hashed the same way, so names and order count too.
 */
#include "record/medium_identity.h"

#include "checksums/sha256.h"

namespace installer {

std::string MediumIdentityOfList(const std::string& list_bytes) {
  checking::Sha256 sum;
  sum.Update(list_bytes.data(), list_bytes.size());
  return sum.HexDigest();
}

std::string MediumIdentityOfFiles(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string lines;
  for (const auto& [name, sha256] : files) lines += sha256 + "  " + name + '\n';
  return MediumIdentityOfList(lines);
}

}  // namespace installer
