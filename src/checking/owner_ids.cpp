/*
 * Turns user and group names into this system's ids, falling back on the archive's number. User
 * and Group both go through Cached, which calls Find the first time a name is seen and stores its
 * answer, misses included.
 */
#include "checking/owner_ids.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace installer::checking {

namespace {

// Calls `look_up` (getpwnam_r or getgrnam_r) with a buffer that grows
// until the entry fits; the id found, or -1.
template <typename Entry, typename LookUp, typename IdOf>
std::int64_t Find(const std::string& name, LookUp look_up, IdOf id_of) {
  std::vector<char> buffer(1024);
  for (;;) {
    Entry entry{};
    Entry* found = nullptr;
    const int error = look_up(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    // The buffer grows fourfold from 1024 bytes up to 1048576; ERANGE at that size ends the loop
    // as not found.
    if (error == ERANGE && buffer.size() < (1U << 20)) {
      buffer.resize(buffer.size() * 4);
      continue;
    }
    // A failed lookup and an unknown name both give -1, so a passing error is remembered as "not
    // known" for the object's life.
    return error == 0 && found != nullptr ? static_cast<std::int64_t>(id_of(*found)) : -1;
  }
}

template <typename Cache, typename FindId>
std::int64_t Cached(Cache& cache, const std::string& name, FindId find) {
  if (name.empty()) return -1;
  const auto known = cache.find(name);
  if (known != cache.end()) return known->second;
  const std::int64_t id = find(name);
  cache.emplace(name, id);
  return id;
}

}  // namespace

uid_t OwnerIds::User(const std::string& name, std::int64_t number) {
  const std::int64_t id = Cached(users_, name, [](const std::string& n) {
    return Find<struct passwd>(n, getpwnam_r, [](const passwd& p) { return p.pw_uid; });
  });
  // Zero is a valid id, root's, hence the test for >= 0. The 64-bit type keeps -1 apart from the
  // largest 32-bit id.
  return static_cast<uid_t>(id >= 0 ? id : number);
}

gid_t OwnerIds::Group(const std::string& name, std::int64_t number) {
  const std::int64_t id = Cached(groups_, name, [](const std::string& n) {
    return Find<struct group>(n, getgrnam_r, [](const group& g) { return g.gr_gid; });
  });
  return static_cast<gid_t>(id >= 0 ? id : number);
}

}  // namespace installer::checking
