#include "checking/volume_check.h"

#include <sys/stat.h>

#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checking/archive_scan.h"
#include "checking/file_type.h"
#include "checking/hard_links.h"
#include "checking/member_safety.h"

namespace installer::checking {

namespace {

// A path the entries of the volume name, and what the archive holds there.
struct Named {
  const CheckedEntry* entry;  // the first entry naming it
  // The lines of every entry naming it: two packages may name one path,
  // and it then belongs to both.
  std::vector<std::size_t> lines;
  bool found = false;
  std::int64_t size = 0;  // of the member found, for hard links to it
};

// The table of contents' kind and size of `entry` against the member.
void CompareEntry(const CheckedEntry& entry, const Member& member, std::int64_t size,
                  const std::string& toc_name, const std::string& archive, Report& report) {
  const std::string where = At(toc_name, entry.line);
  if (entry.kind == 'D' && member.type != S_IFDIR) {
    report.Problem(where, member.name + " is " + TypeName(member.type) + " in " + archive +
                              ", the table of contents says a directory");
  } else if (entry.kind == 'F' && member.type == S_IFDIR) {
    report.Problem(where, member.name + " is a directory in " + archive +
                              ", the table of contents says a file");
  } else if (entry.kind == 'F' && entry.size && entry.members.size() == 1 &&
             (member.type == S_IFREG || member.type == 0) &&
             *entry.size != static_cast<std::uint64_t>(size)) {
    report.Problem(where, member.name + " has " + std::to_string(size) + " bytes in " + archive +
                              ", the table of contents says " + std::to_string(*entry.size));
  }
}

}  // namespace

std::string CheckVolume(const VolumeCheck& check, Report& report) {
  // Keyed by the entries' own member names, which outlive the map.
  std::unordered_map<std::string_view, Named> named;
  std::size_t names = 0;
  for (const CheckedEntry* entry : check.entries) names += entry->members.size();
  named.reserve(names);
  for (const CheckedEntry* entry : check.entries)
    for (const std::string& member : entry->members)
      named.try_emplace(member, Named{entry, {}}).first->second.lines.push_back(entry->line);
  // The entry that brings `name` with it: the one naming it, or the
  // nearest naming a directory above it (the extractor takes a directory
  // with everything below it).
  const auto bringer = [&named](std::string_view name, bool& exact) -> Named* {
    exact = true;
    if (auto it = named.find(name); it != named.end()) return &it->second;
    exact = false;
    for (std::size_t slash = name.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = name.rfind('/', slash - 1)) {
      if (auto it = named.find(name.substr(0, slash)); it != named.end()) return &it->second;
    }
    return nullptr;
  };

  MemberSafety safety(check.archive, report);
  HardLinks hard_links(check.archive, check.toc_name, report);
  const ArchiveScan scan =
      ScanArchive(check.fd, check.checksum, [&](const Member& member, MemberData& data) {
        bool exact = false;
        Named* by = bringer(member.name, exact);
        safety.Check(member, by != nullptr && check.product != nullptr);
        hard_links.Add(member, by != nullptr ? by->entry : nullptr);
        if (by != nullptr && check.product != nullptr) check.product->Add(member, check.archive);
        // A hard link has the size of the member it stands for, when an
        // entry names that one.
        std::int64_t size = member.size;
        if (member.type == 0) {
          bool linked_exact = false;
          const Named* linked = bringer(member.hardlink, linked_exact);
          size = linked != nullptr && linked_exact ? linked->size : 0;
        }
        if (by == nullptr) {
          report.Warning(check.archive + ": member " + member.name,
                         "no entry names it: loading never extracts it");
          return;
        }
        if (exact && !by->found)
          CompareEntry(*by->entry, member, size, check.toc_name, check.archive, report);
        // A directory that only members below it stand for is still there.
        by->found = true;
        if (exact) by->size = size;
        if (check.installed != nullptr) {
          std::optional<std::uint64_t> toc_size;
          if (exact && by->entry->members.size() == 1) toc_size = by->entry->size;
          // Tagged with the lines of the entries that bring the member.
          check.installed->Compare(member, data, toc_size, check.toc_name, by->entry->line,
                                   check.archive, by->lines);
        }
      });
  if (!scan.error.empty()) {
    report.Problem(check.archive, "cannot be read: " + scan.error);
  } else {
    if (check.compressed_medium && !scan.compressed)
      report.Problem(check.archive, "not compressed: the installer reads it through gunzip");
    std::set<std::pair<std::size_t, std::string_view>> missing;  // in line order
    for (const auto& [name, path] : named)
      if (!path.found) missing.emplace(path.entry->line, name);
    for (const auto& [line, name] : missing)
      report.Problem(At(check.toc_name, line),
                     std::string(name) + " is missing from " + check.archive);
  }
  if (scan.error.empty()) hard_links.Finish();
  safety.Finish();
  // The installed tree's findings follow the medium's for the volume.
  if (check.installed != nullptr) check.installed->Drain();
  return scan.checksum;
}

}  // namespace installer::checking
