#pragma once
// The owner and group a root load gives a member: the user and group the
// archive names, when this system knows them by those names, else the
// numbers the archive carries (as GNU tar extracts as root). Names are
// looked up once each; one object per thread.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace installer::checking {

class OwnerIds {
 public:
  // The user id for the archive's user `name` and number `number`.
  uid_t User(const std::string& name, std::int64_t number);
  // The group id for the archive's group `name` and number `number`.
  gid_t Group(const std::string& name, std::int64_t number);

 private:
  std::unordered_map<std::string, std::int64_t> users_;   // -1: not known here
  std::unordered_map<std::string, std::int64_t> groups_;  // -1: not known here
};

}  // namespace installer::checking
