/*
 * Runs /bin/tar, and gunzip for a compressed archive, as child programs in one of two ways.
 * ExtractMembers stands between them: bytes go from the file or gunzip through TarParser to
 * Filter, which collects those of the chosen members, and then down a pipe to /bin/tar.
 * ExtractWhole joins the programs to the file directly and only watches its offset for progress.
 * Both close the installer's own copies of the pipe ends, since a program sees the end of its
 * input only when no writer is left.
 */
#include "operations/member_extraction.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "operations/archive_file.h"
#include "system/command_runner.h"
#include "system/pipe_write.h"

namespace installer {

namespace {

constexpr std::size_t kExtractChunk = 1 << 20;

// Passes the chosen members on to the extractor, each whole.
class Filter : public TarListener {
 public:
  // Both vectors are held by reference and read with one index, so `extract` needs a flag for each
  // of `members`, and both must outlive the filter.
  Filter(const std::vector<TarMember>& members, const std::vector<bool>& extract)
      : members_(members), extract_(extract) {}

  // Compares each member, in order, with the one met before at that position. A different or
  // surplus member sets changed_, which stays set and keeps ExtractMembers from writing what this
  // chunk collected.
  void OnMember(TarMember&& member, std::string_view headers) override {
    if (index_ >= members_.size() || !(members_[index_] == member)) {
      changed_ = true;
      keep_ = false;
      return;
    }
    // With members a, b, c and flags true, false, true, the headers and data of a and c reach out_
    // and b leaves no byte.
    keep_ = extract_[index_++];
    if (keep_) out_.append(headers);
  }
  void OnData(std::string_view data) override {
    if (keep_) out_.append(data);
  }
  // Global headers hold for the members after them, so they pass even when the member before was
  // left out.
  void OnGlobal(std::string_view headers) override { out_.append(headers); }

  bool keep() const { return keep_; }
  // Every member read before was met again.
  bool complete() const { return index_ == members_.size(); }
  bool changed() const { return changed_; }
  std::string& out() { return out_; }

 private:
  const std::vector<TarMember>& members_;
  const std::vector<bool>& extract_;
  std::size_t index_ = 0;
  bool keep_ = false;
  bool changed_ = false;
  std::string out_;
};

}  // namespace

ExtractionOutcome ExtractMembers(CommandRunner& runner, int fd, bool compressed, bool list,
                                 const std::vector<TarMember>& members,
                                 const std::vector<bool>& extract,
                                 const std::function<void(std::uint64_t)>& progress) {
  ExtractionOutcome outcome;
  int to_tar[2];
  // Close-on-exec keeps gunzip from holding the write end too; with that second writer /bin/tar
  // would wait for more input after the installer closed its own.
  if (::pipe2(to_tar, O_CLOEXEC) != 0) {
    outcome.error = std::strerror(errno);
    return outcome;
  }
  // A larger pipe lets /bin/tar read whole records with fewer switches;
  // where the system refuses, the default serves.
  ::fcntl(to_tar[1], F_SETPIPE_SZ, static_cast<int>(kExtractChunk));
  // The decompressor reads the open file itself, from its start.
  int from_gunzip[2] = {-1, -1};
  int gunzip = -1;
  if (compressed) {
    // No program runs yet, so on failure closing the pipe meant for /bin/tar is the whole cleanup.
    if (::lseek(fd, 0, SEEK_SET) != 0 || ::pipe2(from_gunzip, O_CLOEXEC) != 0) {
      outcome.error = std::strerror(errno);
      ::close(to_tar[0]);
      ::close(to_tar[1]);
      return outcome;
    }
    gunzip = runner.StartProgram({"gunzip", "-c"}, fd, from_gunzip[1]);
    ::close(from_gunzip[1]);
  }
  const int tar = runner.StartProgram({"/bin/tar", list ? "xvf" : "xf", "-"}, to_tar[0], -1);
  ::close(to_tar[0]);

  Filter filter(members, extract);
  TarParser parser(filter);
  std::vector<char> buffer(kExtractChunk);
  std::uint64_t offset = 0, reported = 0;
  const int source = compressed ? from_gunzip[0] : fd;
  // A negative id is a program that did not start: the loop is skipped and the outcome fails.
  bool tar_gone = tar < 0 || (compressed && gunzip < 0);
  while (!tar_gone && !filter.changed()) {
    // The data of a member left out of a plain archive is not read at all.
    if (!compressed && !filter.keep()) offset += parser.SkipData();
    // A pipe has no position to choose, so `offset` goes along only for a plain archive, where the
    // skip above moves it.
    const ssize_t got =
        ReadArchiveBytes(source, buffer.data(), buffer.size(), compressed ? nullptr : &offset);
    if (got < 0) {
      outcome.error = std::string("cannot be read: ") + std::strerror(errno);
      break;
    }
    if (got == 0) break;
    if (progress) {
      // gunzip reads the same open file: its offset is how far it got.
      const std::uint64_t now =
          compressed ? static_cast<std::uint64_t>(std::max<off_t>(::lseek(fd, 0, SEEK_CUR), 0))
                     : offset;
      // Only growth is told, as a difference: at 5000 bytes after 3000 reported, `progress` gets
      // 2000. Skipped data counts too, being part of `offset`.
      if (now > reported) progress(now - reported);
      reported = std::max(reported, now);
    }
    const bool more = parser.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    if (!filter.out().empty() && !filter.changed()) {
      tar_gone = !WriteAllToPipe(to_tar[1], filter.out());
      filter.out().clear();
    }
    if (!more) break;
  }
  // Three signs of a changed archive: a member that does not match, a parse error, or an end
  // reached before all the known members were met.
  if (filter.changed() || !parser.error().empty() || (parser.ended() && !filter.complete()))
    outcome.error = "changed since it was read: the archive is not extracted further";
  const bool whole = outcome.error.empty() && !tar_gone && parser.Finish() && filter.complete();
  if (outcome.error.empty() && !tar_gone && !whole)
    outcome.error = "changed since it was read: the archive is not extracted further";
  // The end of the archive: two zero blocks.
  if (whole) tar_gone = !WriteAllToPipe(to_tar[1], std::string(1024, '\0'));
  ::close(to_tar[1]);
  // /bin/tar got a stream cut short, so it is stopped; the wait below still collects it.
  if (!whole && tar > 0) ::kill(tar, SIGKILL);
  int gunzip_status = 0;
  if (compressed) {
    // The rest of the stream is read, so that gunzip checks the whole file.
    if (outcome.error.empty())
      while (ReadArchiveBytes(from_gunzip[0], buffer.data(), buffer.size(), nullptr) > 0) {
      }
    ::close(from_gunzip[0]);
    // After an error nobody reads gunzip's output any more, so it is killed rather than waited for
    // while it works on.
    if (!outcome.error.empty() && gunzip > 0) ::kill(gunzip, SIGKILL);
    gunzip_status = gunzip > 0 ? runner.WaitProgram(gunzip) : -1;
  }
  const int tar_status = tar > 0 ? runner.WaitProgram(tar) : -1;
  outcome.succeeded = outcome.error.empty() && whole && Succeeded(tar_status) &&
                      (!compressed || Succeeded(gunzip_status));
  if (!outcome.succeeded && outcome.error.empty() && compressed && !Succeeded(gunzip_status) &&
      Succeeded(tar_status))
    outcome.error = "gunzip failed to decompress it";
  return outcome;
}

ExtractionOutcome ExtractWhole(CommandRunner& runner, int fd, bool compressed, bool list,
                               const std::function<void(std::uint64_t)>& progress) {
  ExtractionOutcome outcome;
  int from_gunzip[2] = {-1, -1};
  if (::lseek(fd, 0, SEEK_SET) != 0 || (compressed && ::pipe2(from_gunzip, O_CLOEXEC) != 0)) {
    outcome.error = std::strerror(errno);
    return outcome;
  }
  const int gunzip = compressed ? runner.StartProgram({"gunzip", "-c"}, fd, from_gunzip[1]) : -1;
  if (compressed) ::close(from_gunzip[1]);
  const int tar = runner.StartProgram({"/bin/tar", list ? "xvf" : "xf", "-"},
                                      compressed ? from_gunzip[0] : fd, -1);
  if (compressed) ::close(from_gunzip[0]);
  if (progress && tar > 0) {
    // The programs read the open file itself: its offset is how far they
    // got, looked at until /bin/tar has ended.
    std::uint64_t reported = 0;
    for (;;) {
      siginfo_t info{};
      // WNOWAIT leaves the ended program uncollected, so that WaitProgram can still get its
      // status. While /bin/tar runs, WNOHANG returns 0 and si_pid stays 0.
      if (::waitid(P_PID, static_cast<id_t>(tar), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid == tar)
        break;
      const off_t now = ::lseek(fd, 0, SEEK_CUR);
      if (now > 0 && static_cast<std::uint64_t>(now) > reported) {
        progress(static_cast<std::uint64_t>(now) - reported);
        reported = static_cast<std::uint64_t>(now);
      }
      ::usleep(50000);
    }
  }
  const int gunzip_status = gunzip > 0 ? runner.WaitProgram(gunzip) : 0;
  const int tar_status = tar > 0 ? runner.WaitProgram(tar) : -1;
  outcome.succeeded = Succeeded(tar_status) && (!compressed || Succeeded(gunzip_status));
  if (!outcome.succeeded && compressed && !Succeeded(gunzip_status) && Succeeded(tar_status))
    outcome.error = "gunzip failed to decompress it";
  return outcome;
}

}  // namespace installer
