/*
 * Turns a journal into text and back, puts that text on the disk so that it appears whole or not
 * at all, and plays the steps back in reverse. Text and Parse are each other's mirror: records for
 * stagings, steps and directories, closed by an end line that shows the text is complete.
 * WriteJournal fills a temporary file and renames it, and ReadJournal accepts a file only after
 * checking its version line and its full grammar. UndoSteps works from device and inode numbers
 * found on the disk, so a step that was never made falls through its checks unharmed. Errors
 * travel as strings built from errno, so each is composed before another system call can change
 * it.
 */
#include "operations/commit_journal.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "operations/directory_chain.h"
#include "operations/installer_directory.h"

namespace installer {

namespace {

// The newline belongs to the match: a file starting with "plx-install-journal 12" fails this test
// but still matches kMagic, and so is reported as an unknown version rather than as a foreign
// file.
constexpr std::string_view kVersionLine = "plx-install-journal 1\n";
constexpr std::string_view kMagic = "plx-install-journal ";
constexpr const char* kTemporaryName = "journal.new";

void AddNumber(std::string& out, std::uint64_t number) {
  out += std::to_string(number);
  out += ' ';
}

// The length in front lets a path hold spaces, colons or newlines without escaping: "a b" becomes
// "3:a b" and a newline.
void AddPath(std::string& out, const std::string& path) {
  out += std::to_string(path.size());
  out += ':';
  out += path;
  out += '\n';
}

// Reads the text written by AddNumber and AddPath.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  // Takes the text up to the next space or newline. A space is consumed, but a newline is left for
  // LineEnd to check. An empty word fails, so two spaces in a row are refused.
  bool Word(std::string_view& word) {
    const std::size_t end = text_.find_first_of(" \n", at_);
    if (end == std::string_view::npos || end == at_) return false;
    word = text_.substr(at_, end - at_);
    at_ = end + (text_[end] == ' ' ? 1 : 0);
    return true;
  }
  template <typename Number>
  bool Read(Number& number) {
    std::string_view word;
    if (!Word(word)) return false;
    // Signed, since a directory's times can lie before 1970 and are then written with a minus
    // sign.
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    number = static_cast<Number>(value);
    // The whole word must be digits, with at most a leading minus: "12x" is refused. The number
    // has been assigned even then, so a caller must drop the record on false.
    return error == std::errc() && end == word.data() + word.size();
  }
  bool Path(std::string& path) {
    const std::size_t colon = text_.find(':', at_);
    if (colon == std::string_view::npos) return false;
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + colon, size);
    // The path is taken by its length alone, and the newline after it confirms that length. With
    // "3:a b" and a newline read from position 0, the colon is at 1, the newline is expected at 5,
    // and reading goes on at 6.
    if (error != std::errc() || end != text_.data() + colon || colon + 1 + size >= text_.size() ||
        text_[colon + 1 + size] != '\n')
      return false;
    path = std::string(text_.substr(colon + 1, size));
    at_ = colon + 2 + size;
    return true;
  }
  bool LineEnd() {
    if (at_ >= text_.size() || text_[at_] != '\n') return false;
    ++at_;
    return true;
  }
  bool AtEnd() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::string Text(const Journal& journal) {
  std::string out(kVersionLine);
  for (const std::string& staging : journal.stagings) {
    out += "staging ";
    AddPath(out, staging);
  }
  // A step replacing inode 77 by inode 120 on device 8 at bin/x reads "step r 8 120 8 77 5:bin/x".
  // The replaced pair is written for every kind, so that all steps have the same fields.
  for (const JournalStep& step : journal.steps) {
    out += "step ";
    out += static_cast<char>(step.kind);
    out += ' ';
    for (std::uint64_t n : {step.placed.device, step.placed.inode, step.replaced.device,
                            step.replaced.inode})
      AddNumber(out, n);
    AddPath(out, step.path);
  }
  for (const DirectoryBefore& d : journal.directories) {
    out += "dir ";
    for (std::int64_t n :
         {static_cast<std::int64_t>(d.identity.device), static_cast<std::int64_t>(d.identity.inode),
          static_cast<std::int64_t>(d.mode), static_cast<std::int64_t>(d.uid),
          static_cast<std::int64_t>(d.gid), static_cast<std::int64_t>(d.atime.tv_sec),
          static_cast<std::int64_t>(d.atime.tv_nsec), static_cast<std::int64_t>(d.mtime.tv_sec),
          static_cast<std::int64_t>(d.mtime.tv_nsec)}) {
      out += std::to_string(n);
      out += ' ';
    }
    AddPath(out, d.path);
  }
  out += "end\n";
  return out;
}

// The text must start with kVersionLine, which ReadJournal has checked. On false the journal may
// be partly filled and must not be used.
bool Parse(std::string_view text, Journal& journal) {
  Reader reader(text.substr(kVersionLine.size()));
  std::string_view word;
  while (reader.Word(word)) {
    // Only an end line with nothing after it makes the text valid. A text cut short between
    // records runs out of words instead and is refused below.
    if (word == "end") return reader.LineEnd() && reader.AtEnd();
    if (word == "staging") {
      std::string name;
      if (!reader.Path(name)) return false;
      journal.stagings.push_back(std::move(name));
    } else if (word == "step") {
      JournalStep step;
      std::string_view kind;
      // Checked before the cast, so that no value outside the enumeration gets into a step.
      if (!reader.Word(kind) || kind.size() != 1 ||
          (kind[0] != 'd' && kind[0] != 'm' && kind[0] != 'r'))
        return false;
      step.kind = static_cast<JournalStep::Kind>(kind[0]);
      if (!reader.Read(step.placed.device) || !reader.Read(step.placed.inode) ||
          !reader.Read(step.replaced.device) || !reader.Read(step.replaced.inode) ||
          !reader.Path(step.path))
        return false;
      journal.steps.push_back(std::move(step));
    } else if (word == "dir") {
      DirectoryBefore d;
      if (!reader.Read(d.identity.device) || !reader.Read(d.identity.inode) ||
          !reader.Read(d.mode) || !reader.Read(d.uid) || !reader.Read(d.gid) ||
          !reader.Read(d.atime.tv_sec) || !reader.Read(d.atime.tv_nsec) ||
          !reader.Read(d.mtime.tv_sec) || !reader.Read(d.mtime.tv_nsec) || !reader.Path(d.path))
        return false;
      journal.directories.push_back(std::move(d));
    } else {
      return false;
    }
  }
  return false;
}

// Carries on after short writes and interruptions. On false, part of the text may already be in
// the file.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = ::write(fd, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write of nothing sets no errno, so one is chosen here for the message the caller builds
      // from it.
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

std::string JournalError(const char* name) {
  return std::string(kInstallerDirectoryName) + "/" + name + ": " + std::strerror(errno);
}

bool Lstat(int directory, const std::string& name, struct stat& status) {
  return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// False also when nothing stands at the name or it cannot be examined. A symbolic link is compared
// as itself, not as its target.
bool Is(int directory, const std::string& name, const FileIdentity& identity) {
  struct stat status {};
  return Lstat(directory, name, status) && IdentityOf(status) == identity;
}

// Undoes one step; returns why its path is not as it was, or "".
std::string UndoStep(DirectoryChain& chain, int park_fd, const JournalStep& step,
                     std::size_t index) {
  const int parent = chain.Open(ParentOf(step.path));
  const std::string name(NameOf(step.path));
  const std::string ready = ParkedName(step.kind == JournalStep::Kind::kMake ? 'd' : 's', index);
  const std::string aside = ParkedName('o', index);
  const std::string taken = ParkedName('n', index);
  struct stat status {};
  if (parent < 0) {
    // No directory to hold it: the step was never made, unless its
    // original was moved aside.
    if (step.kind == JournalStep::Kind::kReplace && Lstat(park_fd, aside, status))
      return step.path + ": not restored: its directory is gone (" + std::strerror(errno) +
             "); the original is kept in " + std::string(kInstallerDirectoryName) + "/" +
             kParkName + "/" + aside;
    return {};
  }
  // Only the object this step placed is taken away; anything else at the path is left alone. Say
  // step 3 replaced inode 77 by 120 through an exchange: the path holds 120 and s3 holds 77, so a
  // second exchange puts both back.
  if (Is(parent, name, step.placed)) {
    bool undone = false;
    if (step.kind == JournalStep::Kind::kReplace && Lstat(park_fd, ready, status) &&
        !(IdentityOf(status) == step.placed))
      undone = ::renameat2(park_fd, ready.c_str(), parent, name.c_str(), RENAME_EXCHANGE) == 0;
    // Reached for a made directory, a moved member, or a replacement without its original in the
    // ready place. The object goes to the park rather than being deleted, and RENAME_NOREPLACE
    // keeps it from overwriting something already parked there.
    if (!undone && ::renameat2(parent, name.c_str(), park_fd, taken.c_str(), RENAME_NOREPLACE) != 0)
      return step.path + ": not restored: " + std::strerror(errno);
    chain.Forget(step.path);
  }
  if (step.kind != JournalStep::Kind::kReplace) return {};
  // The path is empty, either from the move just above or because the run ended after moving the
  // original aside and before placing the new one. Both cases end with the original coming back
  // from its 'o' name.
  if (!Lstat(parent, name, status) && Lstat(park_fd, aside, status)) {
    if (::renameat2(park_fd, aside.c_str(), parent, name.c_str(), RENAME_NOREPLACE) != 0)
      return step.path + ": not restored: " + std::strerror(errno) + "; the original is kept in " +
             std::string(kInstallerDirectoryName) + "/" + kParkName + "/" + aside;
  }
  // The final test for a replacement, whichever way was taken. A step never made passes too, as
  // its original still stands there.
  if (!Is(parent, name, step.replaced))
    return step.path + ": not restored: what stood there is not back in its place";
  return {};
}

// Gives a directory its attributes as they were; returns why not, or "".
std::string RestoreDirectory(DirectoryChain& chain, const DirectoryBefore& before) {
  const int fd = chain.Open(before.path);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0)
    return (before.path.empty() ? "." : before.path) + ": not restored: " + std::strerror(errno);
  // Attributes are set only on the very directory that was recorded, not on another that has since
  // taken its path.
  if (!(IdentityOf(status) == before.identity))
    return before.path + ": not restored: another directory stands there";
  bool done = true;
  // Owner before mode, because changing the owner can clear the set-user-ID and set-group-ID bits,
  // which fchmod then puts back. When the owner already matches, no privilege to change it is
  // needed.
  if (status.st_uid != before.uid || status.st_gid != before.gid)
    done = ::fchown(fd, before.uid, before.gid) == 0;
  // The mask drops the file type bits a recorded mode may carry. The call stands before "&& done"
  // so that it runs even if the owner could not be restored.
  done = ::fchmod(fd, before.mode & 07777) == 0 && done;
  const timespec times[2] = {before.atime, before.mtime};
  done = ::futimens(fd, times) == 0 && done;
  if (!done)
    return (before.path.empty() ? "." : before.path) +
           ": mode, owner or times not restored: " + std::strerror(errno);
  return {};
}

}  // namespace

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::string ParkedName(char role, std::size_t index) {
  return std::string(1, role) + std::to_string(index);
}

std::string WriteJournal(int own_fd, const Journal& journal) {
  const std::string text = Text(journal);
  const int fd = ::openat(own_fd, kTemporaryName,
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return JournalError(kTemporaryName);
  // The contents are synced before the rename, or a crash could leave the journal's name on an
  // incomplete file.
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    // Closing may have changed errno, so the write's or sync's own error is put back unless the
    // close itself is what failed.
    errno = written ? errno : saved;
    const std::string why = JournalError(kJournalName);
    ::unlinkat(own_fd, kTemporaryName, 0);
    return why;
  }
  // The rename makes the journal visible in one step, and syncing the directory makes the new name
  // last. If either fails, both names are removed, so that a commit reported as not journaled
  // leaves no journal to play back.
  if (::renameat(own_fd, kTemporaryName, own_fd, kJournalName) != 0 || ::fsync(own_fd) != 0) {
    const std::string why = JournalError(kJournalName);
    ::unlinkat(own_fd, kJournalName, 0);
    ::unlinkat(own_fd, kTemporaryName, 0);
    ::fsync(own_fd);
    return why;
  }
  return {};
}

std::optional<Journal> ReadJournal(int own_fd, std::string& error) {
  error.clear();
  // A journal not yet renamed into place was never acted on.
  ::unlinkat(own_fd, kTemporaryName, 0);
  const int fd = ::openat(own_fd, kJournalName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is the ordinary case of no journal and leaves the error empty, which is how
    // the caller tells it from a failure.
    if (errno != ENOENT) error = JournalError(kJournalName);
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = JournalError(kJournalName);
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  const std::string name = std::string(kInstallerDirectoryName) + "/" + kJournalName;
  if (!std::string_view(text).starts_with(kVersionLine)) {
    error = name + (std::string_view(text).starts_with(kMagic)
                        ? ": a journal of a version this installer does not know"
                        : ": not a journal this installer knows");
    return std::nullopt;
  }
  Journal journal;
  if (!Parse(text, journal)) {
    error = name + ": damaged";
    return std::nullopt;
  }
  return journal;
}

std::string RemoveJournal(int own_fd) {
  // A journal already gone counts as removed, so the call can be repeated.
  if (::unlinkat(own_fd, kJournalName, 0) != 0 && errno != ENOENT)
    return JournalError(kJournalName);
  // Without this sync a crash could bring the name back, and the next playback would undo a
  // finished load.
  if (::fsync(own_fd) != 0) return JournalError(kJournalName);
  return {};
}

std::vector<std::string> UndoSteps(int install_fd, int park_fd, const Journal& journal,
                                   std::size_t done) {
  std::vector<std::string> unrestored;
  {
    DirectoryChain chain(install_fd);
    // Last first, so that members are taken out of a directory before the step that made it is
    // undone. With done at 3 the steps 2, 1 and 0 are undone, and with 0 none. It must not exceed
    // the number of steps. A failure is noted and the rest still go on.
    for (std::size_t i = done; i > 0; --i)
      if (std::string why = UndoStep(chain, park_fd, journal.steps[i - 1], i - 1); !why.empty())
        unrestored.push_back(std::move(why));
  }
  // The directories' own attributes last, deepest first as recorded, since
  // every rename in a directory changes its times.
  DirectoryChain chain(install_fd);
  for (const DirectoryBefore& before : journal.directories)
    if (std::string why = RestoreDirectory(chain, before); !why.empty())
      unrestored.push_back(std::move(why));
  return unrestored;
}

}  // namespace installer
