#include "checking/checkmedium.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "checking/command_line.h"
#include "checking/installed_comparison.h"
#include "checking/report.h"
#include "checking/toc_check.h"
#include "checking/volume_check.h"
#include "checksums/sha256.h"
#include "medium/archive_naming.h"
#include "medium/checksum_list.h"
#include "medium/medium_names.h"

namespace installer::checking {

namespace {

constexpr int kClean = 0;
constexpr int kFound = 1;
constexpr int kCannotCheck = 2;

constexpr char kDescription[] =
    "Checks a medium as the installer will read it: the table of contents, the\n"
    "archives under the medium's naming convention, what they hold, and the\n"
    "checksum list. With --installed, compares an installed tree with the\n"
    "medium path by path: type, size, contents, link target.\n"
    "\n"
    "  --installed INSTALL_DIR  also compare INSTALL_DIR with the medium\n"
    "  --absent-is-problem      with --installed: paths not installed are problems\n"
    "  --strict                 warnings are problems\n"
    "  --help                   print this text\n"
    "  --version                print the version\n"
    "\n"
    "One line per finding on standard output, \"FILE:LINE: message\" or\n"
    "\"PATH: message\". Exit status: 0 nothing wrong, 1 a problem found,\n"
    "2 usage error or a medium that cannot be read.\n";

bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

bool IsDirectory(const std::string& path, std::ostream& err) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    err << "checkmedium: " << path << ": " << std::strerror(errno) << '\n';
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    err << "checkmedium: " << path << ": not a directory\n";
    return false;
  }
  return true;
}

// The names under which the archive of `volume` lies on the medium, when
// not under the one the installer opens.
std::string OtherNames(const std::string& directory, const std::string& volume) {
  std::string found;
  const auto add = [&](std::string_view ending) {
    const std::string name = volume + std::string(ending);
    if (Exists(directory + "/" + name)) found += (found.empty() ? "" : ", ") + name;
  };
  for (std::string_view suffix : kArchiveFileSuffixes) add(suffix);
  for (std::string_view probe : kCompressedProbes) add(probe.substr(2));
  return found;
}

// The file of the medium a list line names: as written, else one whose
// name is presented alike.
std::string FileOfLine(const std::string& directory, const std::string& name) {
  if (name.front() == '/') return name;
  if (Exists(directory + "/" + name)) return directory + "/" + name;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string other = entry.path().filename().string();
    if (PresentedName(other) == PresentedName(name)) return directory + "/" + other;
  }
  return {};
}

class MediumChecker {
 public:
  MediumChecker(const CheckOptions& options, std::ostream& out)
      : options_(options), report_(out), directory_(options.medium_dir) {
    while (directory_.size() > 1 && directory_.back() == '/') directory_.pop_back();
  }

  int Run(std::ostream& out, std::ostream& err) {
    if (!IsDirectory(directory_, err)) return kCannotCheck;
    if (!options_.install_dir.empty() && !IsDirectory(options_.install_dir, err))
      return kCannotCheck;
    const int variant = FindTocName(directory_);
    if (variant < 0) {
      err << "checkmedium: " << directory_
          << ": no table of contents (01.toc, 01.toc;1, 01.toc-1, 01.TOC, 01.TOC;1, 01.TOC-1)\n";
      return kCannotCheck;
    }
    toc_ = directory_ + "/" + std::string(kTocNames[variant]);
    const auto entries = CheckTableOfContents(toc_, toc_, report_);
    if (!entries) {
      err << "checkmedium: " << toc_ << ": " << std::strerror(errno) << '\n';
      return kCannotCheck;
    }
    ReadList(variant);
    if (ListRead() && list_.list.Find(std::string(kTocNames[variant])).result ==
                          ChecksumList::Lookup::Result::kNotNamed)
      report_.Warning(toc_, "the checksum list " + list_path_ + " does not name it");
    std::optional<InstalledComparison> installed;
    if (!options_.install_dir.empty())
      installed.emplace(options_.install_dir, options_.absent_is_problem, report_);
    CheckArchives(*entries, DetectArchiveNaming(directory_, variant),
                  installed ? &*installed : nullptr);
    CheckOtherListedFiles();
    if (installed) {
      out << "checkmedium: " << installed->compared() << " installed path(s) compared, "
          << installed->differing() << " differ, " << installed->absent() << " absent"
          << (installed->absent() != 0 && !options_.absent_is_problem ? " (not counted as problems)"
                                                                      : "")
          << '\n';
    }
    const bool found = report_.problems() != 0 || (options_.strict && report_.warnings() != 0);
    return found ? kFound : kClean;
  }

 private:
  void ReadList(int variant) {
    list_path_ = directory_ + "/" + std::string(kChecksumListNames[variant]);
    list_ = LoadChecksumList(list_path_);
    switch (list_.status) {
      case LoadedChecksumList::Status::kAbsent:
        for (std::string_view other : kChecksumListNames) {
          if (Exists(directory_ + "/" + std::string(other)))
            report_.Warning(directory_ + "/" + std::string(other),
                            "a checksum list the installer does not read: beside " + toc_ +
                                " it reads " + list_path_);
        }
        return;
      case LoadedChecksumList::Status::kUnreadable:
        report_.Problem(list_path_, std::string("cannot be read: ") + std::strerror(list_.error) +
                                        ": the installer refuses to load from the medium");
        return;
      case LoadedChecksumList::Status::kRead:
        break;
    }
    for (std::size_t line : list_.malformed_lines)
      report_.Problem(At(list_path_, line), "not a checksum line in the format of sha256sum");
  }

  bool ListRead() const { return list_.status == LoadedChecksumList::Status::kRead; }

  // The list's checksum for the file `name`, reporting lines that disagree.
  std::optional<ChecksumList::Lookup> Expected(const std::string& name, const std::string& path) {
    if (!ListRead()) return std::nullopt;
    const ChecksumList::Lookup lookup = list_.list.Find(name);
    if (lookup.result == ChecksumList::Lookup::Result::kConflicting)
      report_.Problem(At(list_path_, lookup.line), "more than one checksum for " + path);
    if (lookup.result != ChecksumList::Lookup::Result::kNamed) return std::nullopt;
    return lookup;
  }

  void CompareChecksum(const std::string& path, const std::string& actual,
                       const ChecksumList::Lookup& expected) {
    if (actual != expected.checksum)
      report_.Problem(path,
                      "checksum does not match the medium's list " + At(list_path_, expected.line));
  }

  void CheckArchives(const std::vector<CheckedEntry>& entries, const ArchiveNaming& naming,
                     InstalledComparison* installed) {
    // Volumes in the order the table of contents first names them.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const CheckedEntry*>> volumes;
    for (const CheckedEntry& entry : entries) {
      auto& list = volumes[entry.volume];
      if (list.empty()) order.push_back(entry.volume);
      list.push_back(&entry);
    }
    for (const std::string& volume : order) {
      const std::string name = ArchiveFileName(naming, volume);
      VolumeCheck check;
      check.archive = directory_ + "/" + name;
      check.entries = volumes[volume];
      check.toc_name = toc_;
      check.compressed_medium = naming.probe_index >= 0;
      const auto expected = Expected(name, check.archive);
      check.checksum = expected.has_value();
      check.installed = installed;
      checked_.insert(PresentedName(name));
      const std::optional<std::string> checksum = CheckVolume(check, report_);
      if (!checksum) {
        const std::string others = OtherNames(directory_, volume);
        report_.Problem(
            check.archive,
            "missing, named by " + At(toc_, check.entries.front()->line) +
                (others.empty() ? std::string()
                                : " (the medium holds " + others +
                                      ", which the installer does not read beside " + toc_ + ")"));
        continue;
      }
      if (expected && !checksum->empty()) CompareChecksum(check.archive, *checksum, *expected);
      if (ListRead() && !expected)
        report_.Warning(check.archive, "the checksum list " + list_path_ +
                                           " does not name it: the installer loads it unchecked");
    }
  }

  // The list's lines for every file but the archives: the table of
  // contents, translation files, the program.
  void CheckOtherListedFiles() {
    if (!ListRead()) return;
    for (const ChecksumList::Named& line : list_.list.lines()) {
      if (checked_.count(line.presented) != 0) continue;
      const std::string file = FileOfLine(directory_, line.name);
      if (file.empty()) {
        report_.Problem(At(list_path_, line.line), line.name + " is not on the medium");
        continue;
      }
      const std::string checksum = FileChecksum(file);
      if (checksum.empty()) {
        report_.Problem(file, std::string("cannot be read: ") + std::strerror(errno));
        continue;
      }
      CompareChecksum(file, checksum,
                      {ChecksumList::Lookup::Result::kNamed, line.checksum, line.line});
    }
  }

  const CheckOptions& options_;
  Report report_;
  std::string directory_;
  std::string toc_;
  std::string list_path_;
  LoadedChecksumList list_;
  std::set<std::string> checked_;  // archives read, by PresentedName
};

}  // namespace

int RunCheckmedium(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
  CheckOptions options;
  try {
    options = ParseCheckCommandLine(arguments);
  } catch (const UsageError& fault) {
    ReportUsageError(err, fault.what());
    return kCannotCheck;
  }
  if (options.help) {
    out << kCheckUsage << '\n' << kDescription;
    return kClean;
  }
  if (options.version) {
    out << "checkmedium " << CHECKMEDIUM_VERSION << '\n';
    return kClean;
  }
  return MediumChecker(options, out).Run(out, err);
}

}  // namespace installer::checking
