#include "authoring/left_out_report.h"

#include <unordered_set>

namespace installer::authoring {

namespace {

void WarnIfIdle(const std::vector<Exclusion>& exclusions,
                const std::unordered_set<const Exclusion*>& used, const std::string& manifest_file,
                std::ostream& out) {
  for (const Exclusion& exclusion : exclusions)
    if (!used.contains(&exclusion))
      out << "mkmedium: warning: " << manifest_file << ':' << exclusion.line
          << ": the exclude pattern '" << exclusion.pattern << "' leaves nothing out\n";
}

}  // namespace

void ReportLeftOut(const Manifest& manifest, const TableOfContents& toc,
                   const std::string& manifest_file, std::ostream& out) {
  std::unordered_set<const Exclusion*> used;
  for (const LeftOut& left : toc.left_out) {
    used.insert(left.by);
    if (left.below_left_out) continue;
    out << "mkmedium: " << manifest_file << ':' << left.by->line << ": '" << left.by->pattern
        << "' leaves out '" << left.path << "'\n";
  }
  WarnIfIdle(manifest.exclusions, used, manifest_file, out);
  for (const Module& module : manifest.modules)
    for (const PackageLine& line : module.packages)
      WarnIfIdle(line.exclusions, used, manifest_file, out);
}

}  // namespace installer::authoring
