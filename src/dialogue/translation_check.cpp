/*
 * Decides whether a message translation file may be used, by the checksum list in the file's own
 * directory. Refusal finds the list, has its signature checked unless the directory is the
 * medium's own, then compares the text with the list; the first problem becomes the reason. The
 * signature check uses the session's working files and keys once they exist, and before that
 * settles its own for the one check.
 */
#include "dialogue/translation_check.h"

#include <sys/stat.h>

#include <memory>

#include "console/console.h"
#include "dialogue/run_settings.h"
#include "medium/checksum_list.h"
#include "operations/list_signature.h"
#include "operations/medium_checksums.h"
#include "system/signals.h"
#include "system/system_query.h"
#include "system/working_files.h"

namespace installer {

namespace {

// What a signal that ends the run during the check deletes.
void RemoveCheckFiles() {
  // Active is asked when the signal comes, so nothing is deleted when no working files exist.
  if (const WorkingFiles* files = WorkingFiles::Active()) files->RemoveAll();
}

}  // namespace

int ChecksumListVariant(const std::string& directory, int preferred) {
  const auto there = [&](std::size_t variant) {
    struct stat status {};
    const std::string path = directory + "/" + std::string(kChecksumListNames.at(variant));
    return ::lstat(path.c_str(), &status) == 0;
  };
  // The range is tested before the cast, so a preferred variant of -1 goes straight to the search.
  if (preferred >= 0 && static_cast<std::size_t>(preferred) < kChecksumListNames.size() &&
      there(static_cast<std::size_t>(preferred)))
    return preferred;
  for (std::size_t variant = 0; variant < kChecksumListNames.size(); ++variant)
    if (there(variant)) return static_cast<int>(variant);
  return -1;
}

std::string TranslationCheck::Refusal(const std::string& path, std::string_view text) {
  // "/opt/t/fr" is split into directory "/opt/t" and name "fr", the name looked up in the list.
  const std::size_t slash = path.rfind('/');
  const std::string directory = path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  // The medium's own list was checked, and pinned, when the medium was
  // settled.
  const bool medium = !distribution_.empty() && directory == distribution_;
  const int variant = ChecksumListVariant(directory, medium ? name_variant_index_ : 0);
  std::string reason;
  // A directory without a list is still checked, under variant 0, so that configured keys can
  // refuse it. Without keys the reason stays empty and the file is accepted unlisted.
  if (!medium) reason = SignatureProblem(directory, variant < 0 ? 0 : variant);
  if (reason.empty() && variant >= 0)
    reason = CheckListedContent(MediumChecksums(directory, variant), name, text);
  if (reason.empty()) return {};
  return path + ": message translation file not used: " + reason;
}

std::string TranslationCheck::SignatureProblem(const std::string& directory, int variant) {
  // RunWithWorkingFiles sets the files after the keys are settled, so both are taken from the
  // session here.
  if (session_.files != nullptr) {
    if (session_.keyrings.empty()) return {};
    session_.console.Flush();
    return CheckListSignature(session_.runner, *session_.files, session_.gpgv, session_.keyrings,
                              directory, variant);
  }
  // Before the run's working files exist: the keys are settled now, and
  // gpgv works in a private directory of its own, gone after the check.
  const std::string start = !session_.start_directory.empty()
                                ? session_.start_directory
                                : session_.system.CurrentDirectory().value_or("");
  const TrustedKeys keys = FindTrustedKeys(session_.environment, start);
  if (!keys.error.empty()) return keys.error;
  if (keys.keyrings.empty()) return {};
  std::string error;
  const std::unique_ptr<WorkingFiles> files =
      WorkingFiles::Create(TemporaryDirectory(session_.environment, start), &error);
  if (!files) return error;
  for (std::string_view leaf : kSignatureWorkingFiles) files->Add(leaf);
  session_.console.Flush();
  ArmSignalCleanup(RemoveCheckFiles);
  std::string problem =
      CheckListSignature(session_.runner, *files, keys.gpgv, keys.keyrings, directory, variant);
  // The cleanup stays armed until the files are gone, so a signal in between still deletes them.
  files->RemoveAll();
  DisarmSignalCleanup();
  return problem;
}

}  // namespace installer
