/*
 * Finds hard links in an archive that loading could not make. Add, called for each member in
 * archive order, looks the link's target up among the members before it and at once reports one
 * that no entry brings, or only another package; a target not yet seen puts the link aside in
 * `forward_`. Finish, after the last member, follows those through `links_` to tell a loop from a
 * target that comes later or not at all.
 */
#include "checking/hard_links.h"

namespace installer::checking {

namespace {

// Whether what `by` brings loads whenever `linked` does: the same package,
// or a required line of its module.
bool LoadsWith(const CheckedEntry& linked, const CheckedEntry& by) {
  return linked.module == by.module && (linked.package == by.package || by.required);
}

}  // namespace

void HardLinks::Problem(const std::string& name, const std::string& message) {
  report_.Problem(archive_ + ": member " + name, message);
}

void HardLinks::Add(const Member& member, const CheckedEntry* by) {
  if (member.type == 0 && !member.hardlink.empty()) {
    links_.emplace(member.name, member.hardlink);
    const auto target = earlier_.find(member.hardlink);
    if (target == earlier_.end()) {
      forward_.push_back(member.name);
    } else if (by != nullptr && target->second == nullptr) {
      Problem(member.name, "a hard link to " + member.hardlink +
                               ", which no entry names: loading cannot make it");
    } else if (by != nullptr && !LoadsWith(*by, *target->second)) {
      Problem(member.name, "a hard link to " + member.hardlink + ", which another package (" +
                               At(toc_name_, target->second->package) +
                               ") brings: the package of " + At(toc_name_, by->package) +
                               " cannot load alone");
    }
  }
  // Entered after the lookup, so a link to itself counts as having no earlier member.
  earlier_.emplace(member.name, by);
}

void HardLinks::Finish() {
  for (const std::string& name : forward_) {
    // Following the links from it: back to it is a loop.
    std::string loop = name;
    std::string at = name;
    bool closed = false;
    // The bound ends a walk that runs into a loop without `name` in it: with c to a, a to b and b
    // to a, the walk from c never returns to c.
    for (std::size_t step = 0; step <= links_.size(); ++step) {
      const auto next = links_.find(at);
      if (next == links_.end()) break;
      at = next->second;
      loop += " -> " + at;
      if (at == name) {
        closed = true;
        break;
      }
    }
    const std::string& target = links_.at(name);
    Problem(name, closed ? "a hard link to " + target + " in a loop of hard links (" + loop +
                               "): the extractor cannot make it"
                         : "a hard link to " + target +
                               ", which no earlier member of the archive is: the extractor "
                               "cannot make it");
  }
}

}  // namespace installer::checking
