#pragma once
// The identity of the medium a load read, as the record keeps it: two
// loads from the same release give the same identity, a load from another
// release another one.

#include <string>
#include <utility>
#include <vector>

namespace installer {

// With a checksum list: the SHA-256 of the list's bytes, as the load read
// them (`sha256sum 00.sum`).
std::string MediumIdentityOfList(const std::string& list_bytes);

// Without one: the SHA-256 of the lines "SHA256  NAME\n" that sha256sum
// would print for the table of contents and then every archive the load
// read, in the order read: `files` holds each file's name on the medium
// and its SHA-256 (64 lower-case hex digits).
std::string MediumIdentityOfFiles(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace installer
