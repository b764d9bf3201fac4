/*
 * Builds a medium in a temporary sibling of the output directory and puts it in place by renaming.
 * The constructor settles the absolute output path and makes the sibling; the caller writes to the
 * paths PathOf gives, then calls Commit. Until Commit has run to its end, the destructor deletes
 * the sibling with whatever is still in it.
 */
#include "authoring/pending_medium.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "authoring/authoring_error.h"
#include "medium/checksum_list.h"
#include "medium/medium_names.h"

namespace installer::authoring {

namespace fs = std::filesystem;

namespace {

bool HasVolumeAndEnding(std::string_view name, std::string_view ending) {
  // The size test holds the volume to exactly two characters: with the ending ".tar", "01.tar"
  // passes and "101.tar" does not.
  return name.size() == 2 + ending.size() && name.ends_with(ending);
}

// The names of the regular files and links directly in `directory`.
std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error))
    if (!entry.is_directory()) names.push_back(entry.path().filename().string());
  if (error) throw SystemError("cannot read " + directory, error.value());
  return names;
}

}  // namespace

bool IsMediumFileName(const std::string& name) {
  for (std::string_view toc : kTocNames)
    if (name == toc) return true;
  for (std::string_view list : kChecksumListNames)
    if (name == list) return true;
  for (std::string_view signature : kSignatureNames)
    if (name == signature) return true;
  for (std::string_view suffix : kArchiveFileSuffixes)
    if (HasVolumeAndEnding(name, suffix)) return true;
  // substr(2) drops the two volume characters of the probe, so its ending matches after any
  // volume.
  for (std::string_view probe : kCompressedProbes)
    if (HasVolumeAndEnding(name, probe.substr(2))) return true;
  return false;
}

PendingMedium::PendingMedium(const std::string& output_dir) {
  fs::path output = fs::absolute(fs::path(output_dir)).lexically_normal();
  // A trailing slash leaves an empty last component. "/a/out/" becomes "/a/out" here, so that the
  // hidden directory lands beside it and not inside it.
  if (!output.has_filename()) output = output.parent_path();
  output_ = output.string();
  struct stat info {};
  if (stat(output_.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
    throw ToolError(output_ + " exists and is not a directory");

  std::string pattern =
      (output.parent_path() / ("." + output.filename().string() + ".mkmedium-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw SystemError("cannot make a directory beside " + output_, errno);
  // mkdtemp has written the name it chose over the X characters of `pattern`, so the copy must
  // come after the call.
  hidden_ = pattern;
  // mkdtemp makes the directory for its owner alone; a medium is read by
  // everyone the file mode creation mask allows.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(hidden_.c_str(), 0777 & ~mask);
}

PendingMedium::~PendingMedium() {
  if (committed_) return;
  // With an error code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(hidden_, ignored);
}

std::string PendingMedium::PathOf(const std::string& name) const { return hidden_ + "/" + name; }

void PendingMedium::Commit() {
  struct stat info {};
  if (stat(output_.c_str(), &info) != 0) {
    if (rename(hidden_.c_str(), output_.c_str()) != 0)
      throw SystemError("cannot rename " + hidden_ + " to " + output_, errno);
    committed_ = true;
    return;
  }
  // Listed before the first move, because the moves empty the hidden directory and the last loop
  // still needs these names to tell new files from stale ones.
  const std::vector<std::string> fresh = FilesIn(hidden_);
  // A name already taken by a directory would stop the moves half way;
  // find it before the first one.
  for (const std::string& name : fresh) {
    const std::string target = output_ + "/" + name;
    if (lstat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      throw ToolError(target + " is a directory; the medium needs that name for a file");
  }
  for (const std::string& name : fresh) {
    const std::string target = output_ + "/" + name;
    // rename replaces a file of the same name in one step, so old files need no deleting first.
    if (rename(PathOf(name).c_str(), target.c_str()) != 0)
      throw SystemError("cannot move " + name + " into " + output_, errno);
  }
  // Stale files go only after every new one has been moved in; a failed move throws before
  // anything is deleted.
  for (const std::string& name : FilesIn(output_)) {
    if (!IsMediumFileName(name)) continue;
    if (std::find(fresh.begin(), fresh.end(), name) != fresh.end()) continue;
    const std::string stale = output_ + "/" + name;
    if (unlink(stale.c_str()) != 0) throw SystemError("cannot delete " + stale, errno);
  }
  rmdir(hidden_.c_str());
  committed_ = true;
}

}  // namespace installer::authoring
