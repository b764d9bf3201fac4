/*
 * Answers one question per run from an install directory's record. AnswerFromRecord builds a
 * RecordQuestions, whose Answer opens the directory, reads the record through that descriptor and
 * hands it to the one method the options select. Answers go to the output stream, reasons for
 * failure to the error stream, and the method's return value becomes the exit status. Methods that
 * compare recorded paths with the disk share the open descriptor and a cache of lookups, so they
 * depend on Answer having opened the directory first.
 */
#include "checking/record_queries.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "checking/exit_status.h"
#include "checking/record_state.h"
#include "checking/state_mode.h"
#include "record/changes.h"
#include "record/field_escape.h"
#include "record/installer_directory.h"
#include "record/record_file.h"

namespace installer::checking {

namespace {

// `argument` as the record names a path, or nullopt when it lies outside
// the install directory `install_dir` (absolute): an absolute argument
// must lie in it; a relative one is taken below it.
std::optional<std::string> RecordPathOf(const std::string& argument,
                                        const std::string& install_dir) {
  std::string path = NormalPath(argument);
  if (argument.starts_with('/')) {
    const std::string absolute = AbsolutePath(argument);
    if (absolute == install_dir) return ".";
    // The closing slash makes the match end at a whole component: with /opt/app as install
    // directory, /opt/app/bin/x gives bin/x, while /opt/app2/x is refused. The root already ends
    // in a slash, so a second one would match nothing.
    const std::string prefix = install_dir == "/" ? "/" : install_dir + "/";
    if (!absolute.starts_with(prefix)) return std::nullopt;
    path = NormalPath(absolute.substr(prefix.size()));
  }
  // A normalized path that still begins with a '..' component lies above the install directory. A
  // name such as ..x passes, since only '..' alone or followed by a slash is refused.
  if (path == ".." || path.starts_with("../")) return std::nullopt;
  return path;
}

// State of one run. The options and streams are held by reference and must outlive the object; the
// directory descriptor is owned, so copying is disabled to keep two objects from closing it.
class RecordQuestions {
 public:
  RecordQuestions(const CheckOptions& options, std::ostream& out, std::ostream& err)
      : options_(options),
        out_(out),
        err_(err),
        install_dir_(AbsolutePath(options.install_dir)),
        record_path_(install_dir_ + (install_dir_ == "/" ? "" : "/") + kInstallerDirectoryText +
                     "/" + kRecordFileName) {}

  ~RecordQuestions() {
    if (root_ >= 0) ::close(root_);
  }
  RecordQuestions(const RecordQuestions&) = delete;
  RecordQuestions& operator=(const RecordQuestions&) = delete;

  int Answer() {
    root_ = ::open(options_.install_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_ < 0) {
      // For --state a missing directory is an answer in itself, written as not existing and
      // without packages; for the other questions it is an error.
      if (errno == ENOENT && options_.state) return State(false, nullptr);
      err_ << "checkmedium: " << options_.install_dir << ": "
           << (errno == ENOTDIR ? "not a directory" : std::strerror(errno)) << '\n';
      return kCannotCheck;
    }
    const RecordRead read = ReadInstalledRecord(root_);
    if (read.status == RecordRead::Status::kAbsent) {
      if (options_.state) return State(true, nullptr);
      err_ << "checkmedium: " << options_.install_dir << ": no record of installed packages ("
           << record_path_ << ")\n";
      return kFound;
    }
    // A record that is present but cannot be used stops every question, --state included.
    if (read.status != RecordRead::Status::kRead) {
      err_ << "checkmedium: " << InInstallDir(read.where) << ": " << Kind(read.status)
           << read.problem << '\n';
      return kFound;
    }
    // The order decides which question wins if several options are set; with none set, the
    // packages are listed.
    if (options_.state) return State(true, &read.record);
    if (options_.changed) return Changed(read.record);
    if (!options_.owners.empty()) return Owners(read.record);
    if (!options_.package_paths.empty()) return Paths(read.record);
    return List(read.record);
  }

 private:
  static const char* Kind(RecordRead::Status status) {
    switch (status) {
      case RecordRead::Status::kUntrusted:
        return "not trusted: ";
      case RecordRead::Status::kDamaged:
        return "damaged: ";
      case RecordRead::Status::kUnknownVersion:
        return "unknown version: ";
      default:
        return "";
    }
  }

  std::string InInstallDir(const std::string& path) const {
    return install_dir_ + (install_dir_ == "/" ? "" : "/") + path;
  }

  // What `entry`'s path holds now, looked at once whichever packages
  // record it.
  const EntryLookup& Now(const PathEntry& entry) {
    // Results are kept by path, so a path recorded by two packages is examined once and both are
    // compared with the same result. References into a std::map survive later insertions, which
    // lets callers hold the one returned.
    auto found = now_.find(entry.path);
    if (found == now_.end()) found = now_.emplace(entry.path, GatherEntry(root_, entry.path)).first;
    return found->second;
  }

  int List(const Record& record) {
    for (const RecordedPackage& package : record.packages)
      out_ << EscapeField(package.key.module) << '\t' << EscapeField(package.key.package) << '\t'
           << EscapeField(package.product) << '\t' << package.medium << '\t' << package.paths.size()
           << '\n';
    return kClean;
  }

  // Goes on after an argument that fails: one path outside the directory or without an owner makes
  // the status kFound, yet the owners of the others are still printed.
  int Owners(const Record& record) {
    int status = kClean;
    for (const std::string& argument : options_.owners) {
      const std::optional<std::string> path = RecordPathOf(argument, install_dir_);
      if (!path) {
        err_ << "checkmedium: " << argument << ": not in " << install_dir_ << '\n';
        status = kFound;
        continue;
      }
      // The qualifier is needed: inside the class, the plain name would find this method and hide
      // the namespace's function.
      const std::vector<const RecordedPackage*> owners = installer::Owners(record, *path);
      if (owners.empty()) {
        err_ << "checkmedium: " << argument << ": no recorded package holds it\n";
        status = kFound;
      }
      for (const RecordedPackage* owner : owners)
        out_ << EscapeField(owner->key.module) << '\t' << EscapeField(owner->key.package) << '\t'
             << EscapeField(*path) << '\n';
    }
    return status;
  }

  int Paths(const Record& record) {
    // Split at the first tab, so the module's title ends there and a further tab would stay in the
    // package's title.
    const std::size_t tab = options_.package_paths.find('\t');
    const PackageKey key{options_.package_paths.substr(0, tab),
                         options_.package_paths.substr(tab + 1)};
    const RecordedPackage* package = FindPackage(record, key);
    if (package == nullptr) {
      err_ << "checkmedium: " << install_dir_ << ": no package '" << key.package << "' of module '"
           << key.module << "' is recorded\n";
      return kFound;
    }
    for (const PathEntry& entry : package->paths) out_ << EscapeField(entry.path) << '\n';
    return kClean;
  }

  // Prints a line only for a path that is absent, cannot be examined or differs, then the totals.
  // With 10 paths compared, 1 changed and 2 absent, the sum is 3 and the status kFound.
  int Changed(const Record& record) {
    std::set<std::string> said;
    std::size_t compared = 0;
    std::size_t changed = 0;
    std::size_t absent = 0;
    for (const RecordedPackage& package : record.packages) {
      for (const PathEntry& entry : package.paths) {
        // A path recorded by several packages is compared with the first package's entry alone and
        // counted once.
        if (!said.insert(entry.path).second) continue;
        const EntryLookup& now = Now(entry);
        const RecordedPathState state = CompareRecorded(entry, now);
        ++compared;
        const std::string path = EscapeField(InInstallDir(entry.path));
        if (!state.present) {
          ++absent;
          // Counted apart from the changed paths, so no path adds to both totals. A path that
          // cannot be examined counts as changed, with the system's error in place of difference
          // words.
          out_ << path << ": absent\n";
        } else if (now.status == EntryLookup::Status::kUnreadable) {
          ++changed;
          out_ << path << ": cannot be examined: " << std::strerror(now.error) << '\n';
        } else if (state.differs != 0) {
          ++changed;
          out_ << path << ": changed since the load:";
          const char* comma = " ";
          for (std::string_view word : DifferenceWords(state.differs)) {
            out_ << comma << word;
            comma = ", ";
          }
          out_ << '\n';
        }
      }
    }
    out_ << "checkmedium: " << compared << " recorded path(s) compared, " << changed << " changed, "
         << absent << " absent\n";
    return changed + absent == 0 ? kClean : kFound;
  }

  // A null `record` means there is none: the package list stays empty and the report is still
  // written. Unlike in Changed, a path shared by packages is added to each of them, while the
  // cache spares the second lookup.
  int State(bool exists, const Record* record) {
    RecordStateReport report;
    report.install_dir = install_dir_;
    report.install_dir_exists = exists;
    report.record = record_path_;
    report.record_exists = record != nullptr;
    if (record != nullptr) {
      for (const RecordedPackage& package : record->packages) {
        RecordPackageReport& each = report.packages.emplace_back();
        each.module = package.key.module;
        each.package = package.key.package;
        each.product = package.product;
        each.medium = package.medium;
        for (const PathEntry& entry : package.paths) {
          const RecordedPathState state = CompareRecorded(entry, Now(entry));
          each.paths.Add(entry.path, PathFinding{state.present, state.differs, {}});
        }
      }
    }
    out_ << RecordStateJson(report);
    return kClean;
  }

  const CheckOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  std::string install_dir_;  // absolute
  std::string record_path_;  // absolute
  // Stays -1 until Answer opens the directory, which tells the destructor whether there is
  // anything to close.
  int root_ = -1;
  std::map<std::string, EntryLookup> now_;
};

}  // namespace

int AnswerFromRecord(const CheckOptions& options, std::ostream& out, std::ostream& err) {
  return RecordQuestions(options, out, err).Answer();
}

}  // namespace installer::checking
