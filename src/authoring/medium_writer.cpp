/*
 * Turns a manifest and a staging tree into a finished medium in three stages. First it makes the
 * table of contents and runs the checks that need no output, so that their refusals come before a
 * pending medium exists. Then it fills a PendingMedium with the table of contents, the archives
 * and the further files; the checksum list, its signature and the image follow because they cover
 * what is there by then. Last it commits medium and image with signals held, and returns the
 * staged paths that nothing names.
 */
#include "authoring/medium_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "authoring/archive_writer.h"
#include "authoring/authoring_error.h"
#include "authoring/checksum_list_writer.h"
#include "authoring/interruption.h"
#include "authoring/left_out_report.h"
#include "authoring/link_warnings.h"
#include "authoring/list_signer.h"
#include "authoring/package_warnings.h"
#include "authoring/pending_medium.h"
#include "authoring/resolved_path.h"
#include "authoring/staging_tree.h"
#include "authoring/table_of_contents.h"
#include "medium/checksum_list.h"
#include "medium/medium_names.h"

namespace installer::authoring {

namespace fs = std::filesystem;

namespace {

// The installer takes a medium as compressed only when it finds the
// compressed archive of the volume that its probe names hold (02).
constexpr std::string_view kProbedVolume = kCompressedProbes[0].substr(0, 2);

// The file name of the archive of `volume` on the medium.
std::string ArchiveName(const std::string& volume, const MediumOptions& options) {
  // Probe names begin with the two characters of a volume, which are cut off here: with 02tar.Z as
  // the probe, volume 01 becomes 01tar.Z.
  if (options.compressed_probe >= 0)
    return volume + std::string(kCompressedProbes[options.compressed_probe].substr(2));
  return volume + std::string(kArchiveFileSuffixes[options.name_variant]);
}

// `path` made absolute; throws unless it is a directory.
std::string Directory(const std::string& path) {
  // stat follows symbolic links, so a link to a directory is accepted here; the normalising below
  // works on the text alone and keeps the link's name in the path.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw SystemError(path, errno);
  if (!S_ISDIR(info.st_mode)) throw ToolError(path + " is not a directory");
  return fs::absolute(fs::path(path)).lexically_normal().string();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  // Checked after close, since buffered text may be written out only then: a failed open, write or
  // flush leaves the stream in a failed state.
  if (!file) throw SystemError("cannot write " + path, errno);
}

// The name of the installer on the medium.
constexpr char kInstallerName[] = "install";

void CheckRegularFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw SystemError(path, errno);
  if (!S_ISREG(info.st_mode)) throw ToolError(path + " is not a regular file");
}

// The file names every extra file will take, checked before anything is
// written: each must be readable and must not take a name of the medium.
std::vector<std::string> ExtraNames(const MediumOptions& options) {
  std::vector<std::string> names;
  // The installer's name goes first, and WriteMedium builds its list of source files in the same
  // order, since it pairs names and sources by index.
  if (!options.installer.empty()) {
    CheckRegularFile(options.installer);
    names.push_back(kInstallerName);
  }
  for (const std::string& extra : options.extra_files) {
    CheckRegularFile(extra);
    const std::string name = fs::path(extra).filename().string();
    if (IsMediumFileName(name))
      throw ToolError(extra +
                      " would take the name of a table of contents, a checksum list or an "
                      "archive");
    if (std::find(names.begin(), names.end(), name) != names.end())
      throw ToolError("two files to add are named " + name);
    names.push_back(name);
  }
  return names;
}

}  // namespace

std::vector<std::string> WriteMedium(const Manifest& manifest, const std::string& manifest_file,
                                     const std::string& staging_dir, const std::string& output_dir,
                                     const MediumOptions& options, CommandRunner& runner) {
  const std::string staging = Directory(staging_dir);
  if (LiesIn(output_dir, staging))
    throw ToolError(output_dir + " lies inside the staging tree " + staging +
                    "; the medium would be staged into itself");
  const TableOfContents toc = MakeTableOfContents(manifest, manifest_file, staging);
  // Holds views into the strings of toc.left_out, so toc must stay unchanged and alive as long as
  // this set is used.
  std::unordered_set<std::string_view> left_out;
  for (const LeftOut& left : toc.left_out) left_out.insert(left.path);
  const std::vector<StagedPath> tree = StagedBelow(staging, "");
  // The whole tree is searched, so a special file stops the run even when no manifest line names
  // it; only one listed in toc.left_out is let through.
  for (const StagedPath& staged : tree)
    if (staged.special && !left_out.contains(staged.path))
      throw ToolError(SpecialFileFault(staging, staged));
  if (options.compressed_probe >= 0 &&
      std::none_of(toc.volumes.begin(), toc.volumes.end(),
                   [](const ArchiveVolume& v) { return v.name == kProbedVolume; }))
    throw FileError(manifest_file,
                    "a compressed medium needs archive volume 02: the installer looks for "
                    "02tar.z, 02tar.Z or 02TAR.Z to tell that the archives are compressed");
  const std::vector<std::string> extra_names = ExtraNames(options);
  if (options.warnings) {
    ReportLeftOut(manifest, toc, manifest_file, *options.warnings);
    WarnOfWhatTheDialogueHides(toc, *options.warnings);
    WarnOfLinksOutOfTheProduct(toc, *options.warnings);
  }

  ThrowIfInterrupted();
  PendingMedium medium(output_dir);
  WriteText(medium.PathOf(std::string(kTocNames[options.name_variant])), toc.text);
  std::vector<ArchiveOrder> orders;
  for (const ArchiveVolume& volume : toc.volumes) {
    // The list's name takes a prefix so that no volume name ("..") can
    // make it a directory.
    orders.push_back({volume.members, medium.PathOf(ArchiveName(volume.name, options)),
                      medium.PathOf(".members" + volume.name)});
  }
  // One checksum comes back per order, in the order of toc.volumes, which the index pairing below
  // relies on.
  const std::vector<std::string> checksums =
      WriteArchives(runner, staging, orders, options.compressed_probe >= 0);
  std::map<std::string, std::string> known_checksums;
  for (std::size_t i = 0; i < toc.volumes.size(); ++i)
    known_checksums[ArchiveName(toc.volumes[i].name, options)] = checksums[i];
  std::vector<std::string> extra_files = options.extra_files;
  if (!options.installer.empty()) extra_files.insert(extra_files.begin(), options.installer);
  for (std::size_t i = 0; i < extra_names.size(); ++i) {
    std::error_code error;
    // Without an overwrite option copy_file fails when the target exists, so a name already in the
    // pending medium is reported, not replaced.
    fs::copy_file(extra_files[i], medium.PathOf(extra_names[i]), error);
    if (error) throw SystemError("cannot copy " + extra_files[i], error.value());
  }
  if (!options.installer.empty() && chmod(medium.PathOf(kInstallerName).c_str(), 0755) != 0)
    throw SystemError("cannot make " + medium.PathOf(kInstallerName) + " executable", errno);
  ThrowIfInterrupted();
  const std::string list_name(kChecksumListNames[options.name_variant]);
  WriteChecksumList(medium, list_name, known_checksums);
  if (!options.signing_key.empty()) {
    // The signature covers the bytes of the list, so the list must not change from here on.
    SignChecksumList(runner, options.gpg, options.signing_key, medium.PathOf(list_name),
                     medium.PathOf(std::string(kSignatureNames[options.name_variant])));
    ThrowIfInterrupted();
  }
  std::optional<PendingImage> image;
  if (options.iso != nullptr) {
    image.emplace(*options.iso);
    image->Write(runner, medium.PathOf("."));
  }
  {
    // The medium and its image are moved into place whole, or not at all.
    const HeldSignals held;
    // Last chance to stop: a signal that came before the hold is acted on here, a later one waits
    // until both commits are done.
    ThrowIfInterrupted();
    medium.Commit();
    if (image) image->Commit();
  }

  // What an exclude line left out is said already.
  std::vector<std::string> named;
  for (const ArchiveVolume& volume : toc.volumes)
    named.insert(named.end(), volume.members.begin(), volume.members.end());
  for (const LeftOut& left : toc.left_out) named.push_back(left.path);
  // Members come volume by volume and left-out paths after them, so the joined list is not in
  // order until sorted.
  std::sort(named.begin(), named.end());
  return UnnamedPaths(tree, named);
}

}  // namespace installer::authoring
