#include "operations/linked_components.h"

#include <sys/stat.h>

#include "medium/member_path.h"

namespace installer {

namespace {

class LinkFinder {
 public:
  // The first directory of `path` that is a symbolic link (its own path
  // too, when `whole`), or nullopt.
  std::optional<std::string> Through(std::string_view path, bool whole) {
    for (std::size_t slash = path.find('/');; slash = path.find('/', slash + 1)) {
      if (slash == std::string::npos && !whole) return std::nullopt;
      const std::string_view prefix = path.substr(0, slash);
      if (made_links_.find(prefix) != made_links_.end()) return std::string(prefix);
      if (safe_.find(prefix) == safe_.end()) {
        // The directories above are no links, so lstat reaches this one
        // through real directories only.
        struct stat info;
        const std::string text(prefix);
        if (lstat(text.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return text;
        safe_.insert(text);
      }
      if (slash == std::string::npos) return std::nullopt;
    }
  }
  // An earlier member makes `path` a symbolic link.
  void Made(const std::string& path) {
    made_links_.insert(path);
    safe_.erase(path);
  }

 private:
  // Paths looked at and found to be no link: a real directory, something
  // else, or nothing yet. Members share most of their directories, so each
  // is looked at once.
  PathSet safe_;
  PathSet made_links_;
};

}  // namespace

std::optional<LinkedName> FirstMemberThroughLink(const std::vector<TarMember>& members,
                                                 const MemberChoice& choice) {
  LinkFinder finder;
  for (std::size_t i = 0; i < choice.chosen.size(); ++i) {
    const TarMember& member = members[choice.chosen[i]];
    const std::string_view path = choice.paths[i];
    if (std::optional<std::string> link = finder.Through(path, member.type == '5'))
      return LinkedName{std::string(path), *link};
    if (member.type == '1') {
      if (const std::optional<std::string> target = InstallPath(member.link); target)
        if (std::optional<std::string> link = finder.Through(*target, false))
          return LinkedName{std::string(path), *link};
    }
    if (member.type == '2') finder.Made(std::string(path));
  }
  return std::nullopt;
}

}  // namespace installer
