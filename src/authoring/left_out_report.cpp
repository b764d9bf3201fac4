/*
 * Tells what the exclude lines did, working from the table of contents alone. The members of all
 * volumes are gathered first; then each path left out is reported or passed over, while the
 * exclusion behind it is noted as used; last, the exclusions never noted draw a warning.
 */
#include "authoring/left_out_report.h"

#include <string_view>
#include <unordered_set>

namespace installer::authoring {

namespace {

void WarnIfIdle(const std::vector<Exclusion>& exclusions,
                const std::unordered_set<const Exclusion*>& used, const std::string& manifest_file,
                std::ostream& out) {
  // The match is by address, so the table of contents must point into this very manifest; with a
  // copy, each pattern would look idle.
  for (const Exclusion& exclusion : exclusions)
    if (!used.contains(&exclusion))
      out << "mkmedium: warning: " << manifest_file << ':' << exclusion.line
          << ": the exclude pattern '" << exclusion.pattern << "' leaves nothing out\n";
}

}  // namespace

void ReportLeftOut(const Manifest& manifest, const TableOfContents& toc,
                   const std::string& manifest_file, std::ostream& out) {
  // A path one line leaves out and another brings is on the medium all the
  // same; and two lines may leave out the same path.
  std::unordered_set<std::string_view> on_medium, named;
  for (const ArchiveVolume& volume : toc.volumes)
    on_medium.insert(volume.members.begin(), volume.members.end());
  std::unordered_set<const Exclusion*> used;
  for (const LeftOut& left : toc.left_out) {
    // Noted before the skip below, so that a pattern whose paths all go unreported is still not
    // called idle.
    used.insert(left.by);
    if (left.below_left_out || on_medium.contains(left.path) || !named.insert(left.path).second)
      continue;
    out << "mkmedium: " << manifest_file << ':' << left.by->line << ": '" << left.by->pattern
        << "' leaves out '" << left.path << "'\n";
  }
  WarnIfIdle(manifest.exclusions, used, manifest_file, out);
  for (const Module& module : manifest.modules)
    for (const PackageLine& line : module.packages)
      WarnIfIdle(line.exclusions, used, manifest_file, out);
}

}  // namespace installer::authoring
