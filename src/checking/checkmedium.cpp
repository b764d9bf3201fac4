/*
 * Checks a medium from its table of contents through each archive to the checksum list, or hands
 * the question to the record in the install directory when no medium is given. RunCheckmedium
 * parses the arguments and settles help, version and record questions; otherwise
 * MediumChecker::Run does the work. Run stops with status 2 at what it cannot read, while findings
 * collect in `report_`, whose counts decide between 0 and 1. The entries parsed from the table of
 * contents drive CheckArchives, which shares the checksum list, the product links and the optional
 * comparison among the volumes.
 */
#include "checking/checkmedium.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "checking/command_line.h"
#include "checking/exit_status.h"
#include "checking/installed_comparison.h"
#include "checking/list_check.h"
#include "checking/list_signature_check.h"
#include "checking/medium_files.h"
#include "checking/package_warnings.h"
#include "checking/product_links.h"
#include "checking/record_queries.h"
#include "checking/report.h"
#include "checking/state_mode.h"
#include "checking/toc_check.h"
#include "checking/volume_check.h"
#include "medium/archive_naming.h"
#include "medium/checksum_list.h"
#include "medium/medium_names.h"
#include "medium/member_path.h"
#include "medium/signature_check.h"

namespace installer::checking {

namespace {

constexpr char kDescription[] =
    "Checks a medium as the installer will read it: the table of contents, the\n"
    "archives under the medium's naming convention, what they hold, and the\n"
    "checksum list. With --installed, compares an installed tree with the\n"
    "medium path by path: type, size, contents, mode, owner and group (as\n"
    "root), modification time (not of directories), link target.\n"
    "\n"
    "  --installed INSTALL_DIR  also compare INSTALL_DIR with the medium\n"
    "  --absent-is-problem      with --installed: paths not installed are problems\n"
    "  --keyring KEYRING        the checksum list must be signed by a key of KEYRING\n"
    "                           (a keyring file as gpg --export writes it, or a\n"
    "                           directory of such files named *.gpg); repeatable\n"
    "  --state                  with --installed: the state of every package in\n"
    "                           INSTALL_DIR, as one JSON object on standard output\n"
    "  --selection FILE         with --state: mark the packages that FILE's lines\n"
    "                           \"MODULE TITLE<TAB>CHOICE\" take (- standard input):\n"
    "                           \"selected\" for a load or verification, \"removal\"\n"
    "                           for install -remove, which takes only what FILE names\n"
    "  --strict                 warnings are problems\n"
    "  --help                   print this text\n"
    "  --version                print the version\n"
    "\n"
    "One line per finding on standard output, \"FILE:LINE: message\" or\n"
    "\"PATH: message\". Exit status: 0 nothing wrong, 1 a problem found,\n"
    "2 usage error or a medium that cannot be read.\n"
    "\n"
    "With --state, the medium's findings go to standard error instead. A\n"
    "problem on the medium, or a selection file that names what the medium does\n"
    "not hold, gives status 1 and nothing on standard output; otherwise one JSON\n"
    "object, and status 0 whatever the packages' states.\n"
    "\n"
    "Without MEDIUM_DIR, --installed answers from the record the installer keeps\n"
    "in INSTALL_DIR, with no medium: one line per package installed,\n"
    "\"MODULE<TAB>PACKAGE<TAB>PRODUCT<TAB>MEDIUM-SHA256<TAB>PATHS\", or\n"
    "\n"
    "  --state                  the state of every recorded package, as JSON\n"
    "  --changed                each recorded path changed or absent since its load\n"
    "  --owner PATH             \"MODULE<TAB>PACKAGE<TAB>PATH\" for each package\n"
    "                           that records PATH (below INSTALL_DIR); repeatable\n"
    "  --paths 'MODULE<TAB>PACKAGE'  the paths the package records, one a line\n"
    "\n"
    "Names and titles are escaped as the record escapes them. Exit status: 0\n"
    "answered; 1 no record, a record damaged or of an unknown version, a path or\n"
    "package not recorded, or with --changed a path changed or absent.\n";

// Uses lstat, so a symbolic link counts even when its target is missing; any failure, not just
// absence, reads as false.
bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Whether `path` is a directory, saying on `err` why not; with
// `may_be_missing`, a path that does not exist is not said, and `exists`
// tells.
bool IsDirectory(const std::string& path, std::ostream& err, bool may_be_missing = false,
                 bool* exists = nullptr) {
  struct stat status {};
  if (exists != nullptr) *exists = true;
  if (::stat(path.c_str(), &status) != 0) {
    // Only ENOENT is silent. Any other failure, such as a denied search permission, is printed and
    // leaves `exists` true, so a caller can tell a missing directory from an unusable one.
    if (may_be_missing && errno == ENOENT && exists != nullptr) {
      *exists = false;
      return false;
    }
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
  // Each probe gives up its first two characters and the rest goes behind `volume`; a probe
  // shorter than that would make substr throw.
  for (std::string_view probe : kCompressedProbes) add(probe.substr(2));
  return found;
}

class MediumChecker {
 public:
  // With --state, the medium's findings are kept for standard error.
  MediumChecker(const CheckOptions& options, std::ostream& out, CommandRunner& runner)
      : options_(options),
        runner_(runner),
        report_(options.state ? medium_findings_ : out),
        directory_(Trimmed(options.medium_dir)) {}

  // Settles directories and keyrings before it opens the medium's files, so an unusable argument
  // costs no archive read.
  int Run(std::ostream& out, std::ostream& err) {
    if (!IsDirectory(directory_, err)) return kCannotCheck;
    bool install_dir_exists = true;
    // A missing install directory ends the run unless --state is given: then IsDirectory stays
    // silent, `install_dir_exists` turns false and the run goes on.
    if (!options_.install_dir.empty() &&
        !IsDirectory(options_.install_dir, err, options_.state, &install_dir_exists) &&
        install_dir_exists)
      return kCannotCheck;
    if (!SettleKeyrings(err)) return kCannotCheck;
    // A load interrupted there is said, never played back: that is for
    // the installer, under its lock.
    bool interrupted_load = false;
    if (!options_.install_dir.empty() && install_dir_exists) {
      struct stat journal {};
      interrupted_load = ::lstat((options_.install_dir + "/" + std::string(kInstallerDirectoryName) +
                                  "/journal").c_str(),
                                 &journal) == 0;
      if (interrupted_load)
        err << "checkmedium: " << options_.install_dir
            << ": an interrupted load awaits recovery (install --recover --install-dir "
            << options_.install_dir << ")\n";
    }
    // The spelling found here, an index into kTocNames, also goes to the signature check, the
    // checksum list and the archive naming, so that all of them follow one convention.
    const int variant = FindTocName(directory_);
    if (variant < 0) {
      err << "checkmedium: " << directory_
          << ": no table of contents (01.toc, 01.toc;1, 01.toc-1, 01.TOC, 01.TOC;1, 01.TOC-1)\n";
      return kCannotCheck;
    }
    const MediumFiles files(directory_);
    toc_ = directory_ + "/" + std::string(kTocNames[variant]);
    const MediumFile toc = files.Open(std::string(kTocNames[variant]));
    if (toc.status != MediumFile::Status::kOpened) {
      err << "checkmedium: " << toc_ << ": " << NotReadBecause(toc) << '\n';
      return kCannotCheck;
    }
    auto entries = CheckTableOfContents(toc.fd, toc_, report_);
    // Both passes use the same descriptor. A failure of the second discards the entries, so either
    // failure leaves through the one exit below; when the first fails the second is not run and
    // cannot change errno.
    if (entries && !WarnOfWhatTheDialogueHides(toc.fd, toc_, report_)) entries.reset();
    // Saved now because close may change errno before the message is built.
    const int error = errno;
    ::close(toc.fd);
    if (!entries) {
      err << "checkmedium: " << toc_ << ": " << std::strerror(error) << '\n';
      return kCannotCheck;
    }
    std::optional<StateMode> state;
    if (options_.state) {
      state.emplace(directory_, options_.install_dir, install_dir_exists, interrupted_load);
      if (const auto status = state->Prepare(toc_, options_.selection, *entries, err))
        return *status;
    }
    // Without a keyring the signature is not looked at. False means that the check could not be
    // carried out, for the reason in `why`.
    if (!keyrings_.empty()) {
      std::string why;
      if (!CheckListSignature(files, directory_, variant, keyrings_, gpgv_, TemporaryDirectory(),
                              runner_, report_, why)) {
        err << "checkmedium: " << why << '\n';
        return kCannotCheck;
      }
    }
    ListCheck list(files, directory_, report_);
    list.Read(variant, toc_);
    // Only a warning for the table of contents, where CheckArchives makes the same gap a problem
    // for an archive. Without a list that was read there is nothing to be missing from.
    if (list.read() && list.Expected(std::string(kTocNames[variant]), toc_).result ==
                           ChecksumList::Lookup::Result::kNotNamed)
      report_.Warning(toc_, "the checksum list " + list.path() + " does not name it");
    // Declared after `state`, so destroyed before it: its threads are joined while the report it
    // was given still exists.
    std::optional<InstalledComparison> installed;
    if (!options_.install_dir.empty()) {
      // With --state the differences go to the state's own report, so they do not count in
      // `report_` and a changed installation can still end with status 0.
      installed.emplace(options_.install_dir, options_.absent_is_problem,
                        state ? state->comparison_report() : report_);
      if (state) state->Observe(*installed);
    }
    ProductLinks product;
    CheckArchives(*entries, DetectArchiveNaming(directory_, variant), files, list,
                  installed ? &*installed : nullptr, product);
    product.Finish(report_);
    list.CheckOtherFiles();
    if (state) {
      // The medium's findings on standard error; the state only of a
      // medium as the installer would load it.
      err << medium_findings_.str();
      // Warnings do not matter here, and --strict cannot ask otherwise: the command line refuses
      // it with --state.
      if (report_.problems() != 0) return kFound;
      state->Write(out);
      return kClean;
    }
    if (installed) {
      out << "checkmedium: " << installed->compared() << " installed path(s) compared, "
          << installed->differing() << " differ, " << installed->absent() << " absent"
          << (installed->absent() != 0 && !options_.absent_is_problem ? " (not counted as problems)"
                                                                      : "")
          << '\n';
    }
    // Two warnings and no problem give 0, or 1 with --strict.
    const bool found = report_.problems() != 0 || (options_.strict && report_.warnings() != 0);
    return found ? kFound : kClean;
  }

 private:
  // Keeps joined paths free of doubled slashes: "/mnt/cd//" becomes "/mnt/cd", while "/" stays
  // whole because the first character is never removed.
  static std::string Trimmed(std::string directory) {
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    return directory;
  }

  // Checks each volume once, however many entries name it. A volume whose archive is missing or
  // cannot be opened is reported as a problem and the loop goes on, so one bad archive does not
  // hide findings in the others.
  void CheckArchives(const std::vector<CheckedEntry>& entries, const ArchiveNaming& naming,
                     const MediumFiles& files, ListCheck& list, InstalledComparison* installed,
                     ProductLinks& product) {
    // Volumes in the order the table of contents first names them.
    std::vector<std::string> order;
    // The map sorts by name, so `order` keeps the sequence: entries naming 02, 01, 02 give the
    // order 02, 01, with two entries under 02. The pointers refer into `entries`, which must not
    // change meanwhile.
    std::map<std::string, std::vector<const CheckedEntry*>> volumes;
    for (const CheckedEntry& entry : entries) {
      auto& named = volumes[entry.volume];
      if (named.empty()) order.push_back(entry.volume);
      named.push_back(&entry);
    }
    for (const std::string& volume : order) {
      const std::string name = ArchiveFileName(naming, volume);
      VolumeCheck check;
      check.archive = directory_ + "/" + name;
      check.entries = volumes[volume];
      check.toc_name = toc_;
      check.compressed_medium = naming.probe_index >= 0;
      check.installed = installed;
      check.product = &product;
      const ChecksumList::Lookup expected = list.Expected(name, check.archive);
      const MediumFile archive = files.Open(name);
      if (archive.status == MediumFile::Status::kMissing) {
        const std::string others = OtherNames(directory_, volume);
        report_.Problem(
            check.archive,
            "missing, named by " + At(toc_, check.entries.front()->line) +
                (others.empty() ? std::string()
                                : " (the medium holds " + others +
                                      ", which the installer does not read beside " + toc_ + ")"));
        continue;
      }
      if (archive.status != MediumFile::Status::kOpened) {
        report_.Problem(check.archive, NotReadBecause(archive));
        continue;
      }
      check.fd = archive.fd;
      // The checksum costs reading the file to its end, so it is asked for only when the list has
      // one to compare it with.
      check.checksum = expected.result == ChecksumList::Lookup::Result::kNamed;
      const std::string checksum = CheckVolume(check, report_);
      ::close(archive.fd);
      // An empty checksum means that none was obtained, so there is nothing to compare.
      if (check.checksum && !checksum.empty()) list.Compare(check.archive, checksum, expected);
      if (list.read() && expected.result == ChecksumList::Lookup::Result::kNotNamed)
        report_.Problem(check.archive, "the checksum list " + list.path() +
                                           " does not name it: the installer refuses to load "
                                           "from it");
    }
  }

  // The keyring files of --keyring, and gpgv, into `keyrings_` and
  // `gpgv_`; false after saying on `err` why they cannot be used.
  bool SettleKeyrings(std::ostream& err) {
    // Each place may yield several files. gpgv seeks a keyring name without a slash in GnuPG's
    // home directory, so a relative place is first resolved against the working directory:
    // keys.gpg in /srv becomes /srv/keys.gpg.
    for (const std::string& place : options_.keyrings) {
      const Keyrings found = KeyringFiles(
          place.starts_with('/') ? place : std::filesystem::absolute(place).string(), false);
      if (!found.error.empty()) {
        err << "checkmedium: --keyring: " << found.error << '\n';
        return false;
      }
      // A directory without keyrings is refused, since going on could leave `keyrings_` empty and
      // the signature unchecked without a word.
      if (found.files.empty()) {
        err << "checkmedium: --keyring: " << place << ": no keyring (*.gpg) in it\n";
        return false;
      }
      keyrings_.insert(keyrings_.end(), found.files.begin(), found.files.end());
    }
    // gpgv is looked for only when a keyring was given; without --keyring its absence does no
    // harm.
    if (keyrings_.empty()) return true;
    gpgv_ = FindGpgv();
    if (gpgv_.empty()) {
      err << "checkmedium: --keyring needs gpgv, which is in none of";
      for (std::string_view path : kGpgvPaths) err << ' ' << path;
      err << '\n';
      return false;
    }
    return true;
  }

  // A relative or empty TMPDIR is passed over for /tmp: "/var/tmp" is taken, "tmp" is not.
  static std::string TemporaryDirectory() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
  }

  const CheckOptions& options_;
  CommandRunner& runner_;
  // Must stay declared before `report_`: members are built in declaration order and destroyed in
  // reverse, and with --state the report writes into this stream.
  std::ostringstream medium_findings_;
  std::vector<std::string> keyrings_;
  std::string gpgv_;
  Report report_;
  std::string directory_;
  std::string toc_;
};

}  // namespace

// Only UsageError is turned into a status here; other exceptions pass to the caller. With both
// --help and --version, help is answered.
int RunCheckmedium(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   CommandRunner& runner) {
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
  if (options.record) return AnswerFromRecord(options, out, err);
  return MediumChecker(options, out, runner).Run(out, err);
}

}  // namespace installer::checking
