#include "operations/archive_staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "checksums/sha256.h"
#include "medium/member_path.h"
#include "medium/tar_headers.h"
#include "operations/archive_file.h"
#include "operations/held_signal.h"
#include "operations/staging_area.h"
#include "system/command_runner.h"
#include "system/pipe_write.h"
#include "system/signals.h"

namespace installer {

namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr std::uint32_t kNoMember = 0xffffffff;

// The directories above `path`, nearest last.
template <typename Visit>
bool EachDirectoryAbove(std::string_view path, Visit visit) {
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1))
    if (!visit(path.substr(0, slash))) return false;
  return true;
}

std::string KindName(char kind) {
  switch (kind) {
    case '5':
      return "a directory";
    case '2':
      return "a symbolic link";
    case '6':
      return "a FIFO";
    default:
      return "a file";
  }
}

std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// Passes the chosen members on to the extractor, each whole, under
// headers the installer writes itself from what it read, and keeps what
// it passed. Symbolic links (and hard links to them) are passed last,
// after every other member, so that nothing the extractor writes goes
// through a link the archive made. A member the archive holds again, of
// the same kind, is passed again: the last copy is what the extractor
// leaves, and what is kept.
class StagingFilter : public TarListener {
 public:
  StagingFilter(MemberChooser& chooser, StagedArchive& staged)
      : chooser_(chooser), members_(staged.members), places_(staged.places) {}

  void OnMember(TarMember&& member) override {
    keep_ = false;
    if (!error_.empty() || !chooser_.Take(member, path_, runs_)) return;
    const std::string& path = path_;
    const std::string named = "member " + Quoted(member.name);
    if (IsInstallersOwnName(path))
      return Refuse(named + ": " + std::string(kInstallerDirectoryName) +
                    " and names beginning with " + std::string(kStagingPrefix) +
                    " are the installer's own; rename it in the archive");
    const bool through = !EachDirectoryAbove(path, [&](std::string_view above) {
      const auto found = places_.find(above);
      if (found == places_.end() || IsDirectory(found->second.kind)) return true;
      Refuse(named + ": not extracted: " + std::string(above) +
             (found->second.kind == '2' ? " is a symbolic link" : " is not a directory") +
             " in the archive; archive the member under the link's target, or without the " +
             (found->second.kind == '2' ? "link" : "file"));
      return false;
    });
    if (through) return;
    // A directory member may follow what lies below it.
    auto there = places_.find(path);
    if (there != places_.end() && there->second.member == kNoMember && member.type != '5')
      return Refuse(named + " is " + KindName(member.type == '1' ? '0' : member.type) +
                    ", yet the archive holds members below it; archive it once, as a directory");
    const bool repeated = there != places_.end() && there->second.member != kNoMember;
    TarMember canonical = member;
    char kind = member.type;
    if (member.type == '1') {
      const std::optional<std::string> target = InstallPath(member.link);
      const auto found = target ? places_.find(*target) : places_.end();
      if (found == places_.end() || IsDirectory(found->second.kind))
        return Refuse(named + ": not extracted: a hard link to " + member.link +
                      ", which the load does not bring before it; archive the target before the "
                      "link, in the same package, or archive the link as a file");
      // A member again as a hard link to itself (GNU tar writes a name
      // given twice so) leaves it as it is, for every reader.
      if (*target == path) return;
      if (repeated_.contains(*target))
        return Refuse(named + " is a hard link to " + Quoted(member.link) +
                      ", which the archive holds more than once, and readers link different "
                      "copies; archive " +
                      Quoted(member.link) + " once");
      kind = ExtractedKind(members_[found->second.member]);
      canonical.link = *target;
      link_targets_.insert(*target);
    }
    if (repeated) {
      const char before = ExtractedKind(members_[there->second.member]);
      if (before != kind)
        return Refuse(named + " is in the archive twice, as " + KindName(before) + " and as " +
                      KindName(kind) + "; archive it once");
      // Some readers replace the earlier copy, others write through it
      // into every name linked to it.
      if (link_targets_.contains(path) || members_[there->second.member].member.type == '1')
        return Refuse(named +
                      " is in the archive twice, and its earlier copy is a hard link or "
                      "has one linked to it, and readers change different files; "
                      "archive it once");
      repeated_.insert(path);
    }
    canonical.name = kind == '5' ? path + "/" : path;
    const std::string headers = CanonicalHeaders(canonical);
    if (kind == '2') {
      // The last copy of a link is the one made.
      const auto [slot, fresh] = deferred_index_.emplace(path, deferred_.size());
      if (fresh)
        deferred_.push_back(headers);
      else
        deferred_[slot->second] = headers;
    } else {
      out_.append(headers);
    }
    keep_ = kind == '0' && member.type != '1' && member.size != 0;
    // The extractor would stop midway through a file beyond the file size
    // limit, saying only that it wrote less: refused whole, with the
    // reason.
    if (keep_ && member.size > file_size_limit_)
      return Refuse(named + ": not extracted: " + std::strerror(EFBIG));
    kind = kind == '5' || kind == '2' ? kind : '0';
    if (repeated) {
      // The earlier copy is replaced where it stood: listed once.
      members_[there->second.member] = {std::move(member), path, runs_, kind};
      return;
    }
    const auto index = static_cast<std::uint32_t>(members_.size());
    if (there != places_.end())
      there->second = {kind, index};
    else
      places_.emplace(path, StagedArchive::Place{kind, index});
    // The directories above, which /bin/tar makes where no member does.
    for (std::string_view above = path; !above.empty();) {
      const std::size_t slash = above.rfind('/');
      if (slash == std::string_view::npos) break;
      above = above.substr(0, slash);
      if (!places_.emplace(above, StagedArchive::Place{'i', kNoMember}).second) break;
    }
    members_.push_back({std::move(member), path, runs_, kind});
  }
  void OnData(std::string_view data) override {
    if (keep_) out_.append(data);
  }

  bool keep() const { return keep_; }
  const std::string& error() const { return error_; }
  std::string& out() { return out_; }
  // The links, in archive order, each as its last copy.
  std::string Deferred() const {
    std::string links;
    for (const std::string& headers : deferred_) links += headers;
    return links;
  }

 private:
  static bool IsDirectory(char kind) { return kind == '5' || kind == 'i'; }
  // What a member is once extracted: '5' a directory, '2' a symbolic
  // link, '6' a FIFO, '0' a regular file; a hard link is what its target
  // is.
  char ExtractedKind(const StagedMember& staged) const {
    if (staged.kind != '0') return staged.kind;
    const TarMember* source = &staged.member;
    if (source->type == '1')
      if (const std::optional<std::string> target = InstallPath(source->link))
        if (const auto found = places_.find(*target);
            found != places_.end() && found->second.member != kNoMember)
          source = &members_[found->second.member].member;
    return source->type == '6' ? '6' : '0';
  }
  void Refuse(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    keep_ = false;
  }

  // The largest file the extractor may write (setrlimit RLIMIT_FSIZE).
  static std::uint64_t FileSizeLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
      return UINT64_MAX;
    return limit.rlim_cur;
  }

  MemberChooser& chooser_;
  const std::uint64_t file_size_limit_ = FileSizeLimit();
  std::vector<StagedMember>& members_;
  std::unordered_map<std::string, StagedArchive::Place, PathHash, std::equal_to<>>& places_;
  std::string path_;
  std::vector<std::uint16_t> runs_;
  bool keep_ = false;
  std::string out_;
  std::vector<std::string> deferred_;
  std::unordered_map<std::string, std::size_t> deferred_index_;
  // Paths that hard links link to, and paths the archive holds twice.
  PathSet link_targets_, repeated_;
  std::string error_;
};

// Waits until the child `pid` has ended, without reaping it; a signal that
// ends the load ends the child too. Returns that signal, or 0.
int AwaitChild(int pid) {
  int stopped = 0;
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0) return stopped;
    if (errno != EINTR) return stopped;
    if (const int signal_number = SignalEndingWork(); signal_number != 0 && stopped == 0) {
      stopped = signal_number;
      ::kill(pid, SIGKILL);
    }
  }
}

// What gunzip said, on one line, without its own name and that of its
// input.
std::string GunzipReason(std::string_view said) {
  std::string reason;
  while (!said.empty()) {
    const std::size_t end = said.find('\n');
    std::string_view line = said.substr(0, end);
    said = end == std::string_view::npos ? std::string_view() : said.substr(end + 1);
    for (const std::string_view prefix : {"gzip: ", "gunzip: ", "stdin: "})
      if (line.starts_with(prefix)) line.remove_prefix(prefix.size());
    if (line.empty()) continue;
    if (!reason.empty()) reason += "; ";
    reason += line;
  }
  return reason;
}

std::string ReadError(int error) { return std::string("cannot be read: ") + std::strerror(error); }

// The stream of one archive: its bytes in, the chosen members out to the
// extractor.
class Stream {
 public:
  Stream(CommandRunner& runner, int fd, bool compressed, bool checksum, StagingFilter& filter,
         const std::function<void(std::uint64_t)>& progress)
      : runner_(runner),
        fd_(fd),
        compressed_(compressed),
        filter_(filter),
        parser_(filter),
        progress_(progress) {
    if (checksum) sha_.emplace();
  }
  // A decompressor still running (the stream left by an exception) is
  // ended and waited for.
  ~Stream() {
    if (gunzip_ > 0) ::kill(gunzip_, SIGKILL);
    std::string unheard;
    FinishGunzip(false, unheard);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Runs the stream into the extractor reading `to_tar`; gunzip is started
  // here for a compressed archive. Returns when the input is read, or
  // something stopped it.
  void Run(int to_tar, StagedArchive& staged) {
    to_tar_ = to_tar;
    if (compressed_ && !StartGunzip(staged)) return;
    bool ended_output = false;
    while (staged.error.empty() && staged.refused.empty()) {
      if ((staged.signal = SignalEndingWork()) != 0) break;
      std::string& out = filter_.out();
      if (!tar_gone_ && written_ < out.size() &&
          (compressed_ || out.size() - written_ >= kChunk || input_done_ || parsed_to_end_)) {
        // The extractor's pipe blocks while it is full: a plain archive is
        // read no faster than it is extracted. A signal interrupts the
        // write (the broken pipe of an extractor that ended included).
        const ssize_t put =
            WriteToPipeInterruptibly(to_tar_, std::string_view(out).substr(written_));
        if (put > 0) {
          written_ += static_cast<std::size_t>(put);
          if (written_ == out.size()) out.clear(), written_ = 0;
          continue;
        }
        if (errno != EAGAIN && errno != EINTR) {
          // The extractor stopped reading: its status tells why.
          tar_gone_ = true;
          continue;
        }
      }
      if (tar_gone_) out.clear(), written_ = 0;
      if (!filter_.error().empty()) {
        staged.refused = filter_.error();
        break;
      }
      if (!parser_.error().empty()) {
        staged.error = parser_.error();
        break;
      }
      const bool room = out.size() - written_ < kChunk;
      if (input_done_) {
        if (!ended_output) {
          if (!parser_.Finish()) {
            staged.error = parser_.error();
            break;
          }
          // Links last, then the end of the archive: two zero blocks.
          out.append(filter_.Deferred());
          out.append(1024, '\0');
          ended_output = true;
          continue;
        }
        if (out.empty() || tar_gone_) break;
        Wait(false, true);
        continue;
      }
      if (compressed_) {
        if (!PumpGunzip(room, staged)) break;
      } else if (room) {
        if (!ReadPlain(staged)) break;
      } else {
        Wait(false, true);
      }
    }
  }

  // Ends gunzip (killed when the stream stopped early) and waits for it;
  // false when it failed, `reason` then what it said.
  bool FinishGunzip(bool stopped, std::string& reason) {
    if (to_gunzip_ >= 0) ::close(to_gunzip_), to_gunzip_ = -1;
    if (from_gunzip_ >= 0) ::close(from_gunzip_), from_gunzip_ = -1;
    if (gunzip_ <= 0) return true;
    if (stopped) ::kill(gunzip_, SIGKILL);
    AwaitChild(gunzip_);
    const int status = runner_.WaitProgram(gunzip_);
    gunzip_ = -1;
    // What it said is a line or two, in the pipe since it ended.
    std::string said;
    char text[4096];
    for (ssize_t got; (got = ::read(gunzip_says_, text, sizeof text)) > 0 && said.size() < 4096;)
      said.append(text, static_cast<std::size_t>(got));
    ::close(gunzip_says_);
    gunzip_says_ = -1;
    reason = GunzipReason(said);
    return Succeeded(status);
  }

  std::string Checksum() { return sha_ ? sha_->HexDigest() : std::string(); }

 private:
  bool StartGunzip(StagedArchive& staged) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
      staged.error = ReadError(errno);
      return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
      staged.error = ReadError(errno);
      ::close(in[0]);
      ::close(in[1]);
      return false;
    }
    // What gunzip says of a damaged file, the installer tells itself, after
    // a checksum that differs, when there is one.
    int says[2];
    if (::pipe2(says, O_CLOEXEC) != 0) {
      staged.error = ReadError(errno);
      for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      return false;
    }
    ::fcntl(says[0], F_SETFL, ::fcntl(says[0], F_GETFL) | O_NONBLOCK);
    gunzip_says_ = says[0];
    gunzip_ = runner_.StartProgram({"gunzip", "-c"}, in[0], out[1], says[1]);
    ::close(says[1]);
    ::close(in[0]);
    ::close(out[1]);
    to_gunzip_ = in[1];
    from_gunzip_ = out[0];
    if (gunzip_ < 0) {
      staged.error = std::string("gunzip could not be started: ") + std::strerror(errno);
      return false;
    }
    ::fcntl(to_gunzip_, F_SETFL, ::fcntl(to_gunzip_, F_GETFL) | O_NONBLOCK);
    ::fcntl(from_gunzip_, F_SETFL, ::fcntl(from_gunzip_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  // Reads the next piece of a plain archive. The data of a member left out
  // is passed over unread, unless the whole file is hashed.
  bool ReadPlain(StagedArchive& staged) {
    if (!sha_ && !parsed_to_end_ && !filter_.keep()) {
      const std::uint64_t skipped = parser_.SkipData();
      offset_ += skipped;
      if (progress_ && skipped != 0) progress_(skipped);
    }
    if (parsed_to_end_ && !sha_) {
      input_done_ = true;
      return true;
    }
    const ssize_t got = ReadArchiveBytes(fd_, buffer_.data(), buffer_.size(), &offset_);
    if (got < 0) {
      staged.error = ReadError(errno);
      return false;
    }
    if (got == 0) {
      input_done_ = true;
      return true;
    }
    const std::string_view bytes(buffer_.data(), static_cast<std::size_t>(got));
    if (progress_) progress_(bytes.size());
    if (sha_) sha_->Update(bytes.data(), bytes.size());
    if (!parsed_to_end_) parsed_to_end_ = !parser_.Feed(bytes);
    return true;
  }

  // Moves bytes of a compressed archive on: the file into gunzip, gunzip's
  // output into the parser (while there is room for what it passes on).
  bool PumpGunzip(bool room, StagedArchive& staged) {
    bool moved = false;
    if (to_gunzip_ >= 0) {
      if (raw_begin_ == raw_end_ && !raw_done_) {
        const ssize_t got = ReadArchiveBytes(fd_, raw_.data(), raw_.size(), &offset_);
        if (got < 0) {
          staged.error = ReadError(errno);
          return false;
        }
        raw_begin_ = 0;
        raw_end_ = static_cast<std::size_t>(got);
        raw_done_ = got == 0;
        if (sha_) sha_->Update(raw_.data(), raw_end_);
        if (progress_ && raw_end_ != 0) progress_(raw_end_);
      }
      if (raw_begin_ < raw_end_) {
        const ssize_t put = WriteToPipe(
            to_gunzip_, std::string_view(raw_.data() + raw_begin_, raw_end_ - raw_begin_));
        if (put > 0) raw_begin_ += static_cast<std::size_t>(put), moved = true;
        // gunzip stopped reading: its status tells why.
        if (put < 0 && errno != EAGAIN) raw_done_ = true, raw_begin_ = raw_end_;
      }
      if (raw_done_ && raw_begin_ == raw_end_) ::close(to_gunzip_), to_gunzip_ = -1;
    }
    if (room) {
      const ssize_t got = ::read(from_gunzip_, buffer_.data(), buffer_.size());
      if (got > 0) {
        moved = true;
        // Past the end of the archive the rest is read, not parsed, so that
        // gunzip checks the whole file.
        if (!parsed_to_end_)
          parsed_to_end_ =
              !parser_.Feed(std::string_view(buffer_.data(), static_cast<std::size_t>(got)));
      } else if (got == 0) {
        input_done_ = true;
        // The file may be longer than what gunzip read; with a checksum,
        // the rest is hashed still, so that a mismatch is what is told.
        if (sha_ && !raw_done_)
          for (;;) {
            const ssize_t more = ReadArchiveBytes(fd_, raw_.data(), raw_.size(), &offset_);
            if (more <= 0) break;
            sha_->Update(raw_.data(), static_cast<std::size_t>(more));
          }
        return true;
      } else if (errno != EAGAIN && errno != EINTR) {
        staged.error = ReadError(errno);
        return false;
      }
    }
    if (!moved) Wait(room, filter_.out().size() > written_);
    return true;
  }

  // Waits until a pipe is ready (or a signal or a tenth of a second).
  void Wait(bool gunzip_output, bool tar_input) {
    pollfd fds[3];
    nfds_t count = 0;
    if (gunzip_output && from_gunzip_ >= 0) fds[count++] = {from_gunzip_, POLLIN, 0};
    if (to_gunzip_ >= 0 && raw_begin_ < raw_end_) fds[count++] = {to_gunzip_, POLLOUT, 0};
    if (tar_input && !tar_gone_) fds[count++] = {to_tar_, POLLOUT, 0};
    ::poll(fds, count, 100);
  }

  CommandRunner& runner_;
  int fd_;
  bool compressed_;
  StagingFilter& filter_;
  TarParser parser_;
  const std::function<void(std::uint64_t)>& progress_;
  std::optional<checking::Sha256> sha_;
  std::vector<char> buffer_ = std::vector<char>(kChunk);
  std::vector<char> raw_ = std::vector<char>(kChunk);
  std::size_t raw_begin_ = 0, raw_end_ = 0;
  bool raw_done_ = false;
  std::uint64_t offset_ = 0;
  int to_tar_ = -1;
  bool tar_gone_ = false;
  std::size_t written_ = 0;
  bool input_done_ = false;
  bool parsed_to_end_ = false;
  int gunzip_ = -1, to_gunzip_ = -1, from_gunzip_ = -1, gunzip_says_ = -1;
};

}  // namespace

StagedArchive StageArchive(CommandRunner& runner, int fd, bool compressed, bool checksum,
                           MemberChooser& chooser, int staging_fd,
                           const std::function<void(std::uint64_t)>& progress) {
  StagedArchive staged;
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    staged.error = ReadError(errno);
    return staged;
  }
  int to_tar[2];
  if (::pipe2(to_tar, O_CLOEXEC) != 0) {
    staged.error = std::strerror(errno);
    return staged;
  }
  // A larger pipe lets /bin/tar read whole records with fewer switches;
  // where the system refuses, the default serves.
  ::fcntl(to_tar[1], F_SETPIPE_SZ, static_cast<int>(kChunk));
  // Beside a decompressor, nothing waits on a full pipe to the extractor.
  if (compressed) ::fcntl(to_tar[1], F_SETFL, ::fcntl(to_tar[1], F_GETFL) | O_NONBLOCK);
  // The extractor runs in the staging directory, in the C locale, so that
  // it takes every name byte for byte as the installer read it. It gives
  // the directories their modes and times once everything is extracted:
  // the links come last, and a link made in a directory that was already
  // finished would change its time, or be refused where it is read-only.
  // What it would warn of (old times, keywords it does not know) the
  // installer has judged already.
  const int tar = runner.StartProgramIn(staging_fd, true,
                                        {"/bin/tar", "xf", "-", "--delay-directory-restore",
                                         "--warning=no-unknown-keyword", "--warning=no-timestamp"},
                                        to_tar[0], -1);
  ::close(to_tar[0]);
  if (tar < 0) {
    ::close(to_tar[1]);
    staged.error = std::string("/bin/tar could not be started: ") + std::strerror(errno);
    return staged;
  }
  // Left by an exception (memory running out), the extractor is ended and
  // waited for: it outlives neither the load nor the staging directory.
  struct EndOnUnwind {
    CommandRunner& runner;
    int pid;
    int input;
    ~EndOnUnwind() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::close(input);
      runner.WaitProgram(pid);
    }
  } end_on_unwind{runner, tar, to_tar[1]};
  StagingFilter filter(chooser, staged);
  Stream stream(runner, fd, compressed, checksum, filter, progress);
  stream.Run(to_tar[1], staged);
  const bool stopped = !staged.error.empty() || !staged.refused.empty() || staged.signal != 0;
  // A stopped extractor is ended before its input closes: the end of a cut
  // stream would have it report a damaged archive of its own.
  if (stopped) ::kill(tar, SIGKILL);
  ::close(to_tar[1]);
  std::string gunzip_reason;
  const bool gunzip_succeeded = stream.FinishGunzip(stopped, gunzip_reason);
  if (const int signal_number = AwaitChild(tar); signal_number != 0 && staged.signal == 0)
    staged.signal = signal_number;
  const int tar_status = runner.WaitProgram(tar);
  end_on_unwind.pid = -1;
  staged.checksum = stream.Checksum();
  if (stopped) return staged;
  if (!gunzip_succeeded) {
    staged.error = "gunzip could not decompress it" +
                   (gunzip_reason.empty() ? std::string() : " (" + gunzip_reason + ")") +
                   (gunzip_reason.find("trailing garbage") != std::string::npos
                        ? "; the file holds more than the compressed archive: compress the "
                          "archive again with gzip, writing nothing after it"
                        : "; the file is damaged or is no gzip file: copy it again, or compress "
                          "the archive again with gzip");
  } else if (!Succeeded(tar_status)) {
    staged.program_failed = true;
  }
  return staged;
}

namespace {

unsigned char DirentKind(char kind) {
  switch (kind) {
    case '5':
    case 'i':
      return DT_DIR;
    case '2':
      return DT_LNK;
    default:
      return DT_REG;
  }
}

// Walks a staging directory, each entry looked up among the places the
// archive was read to hold.
class StagingWalk {
 public:
  explicit StagingWalk(const StagedArchive& archive)
      : archive_(archive), inodes_(archive.members.size(), 0) {}

  // The signal that stopped the walk, or 0.
  int signal() const { return signal_; }

  std::string Walk(int fd, const std::string& prefix) {
    DIR* dir = ::fdopendir(::dup(fd));
    if (dir == nullptr) return prefix + ": cannot be read in the staging directory";
    std::string problem;
    std::vector<std::string> directories;
    std::string path = prefix.empty() ? std::string() : prefix + "/";
    const std::size_t base = path.size();
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      // A large tree takes seconds to walk: a signal that ends the load
      // is looked for every few hundred entries.
      if (++entries_ % kEntriesBetweenChecks == 0 && (signal_ = SignalEndingWork()) != 0) break;
      path.resize(base);
      path += name;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat status {};
        if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
          type = S_ISDIR(status.st_mode)    ? DT_DIR
                 : S_ISLNK(status.st_mode)  ? DT_LNK
                 : S_ISREG(status.st_mode)  ? DT_REG
                 : S_ISFIFO(status.st_mode) ? DT_FIFO
                                            : DT_UNKNOWN;
      }
      const auto found = archive_.places.find(path);
      if (found == archive_.places.end()) {
        problem = path + ": extracted, though the archive was not read to hold it";
        break;
      }
      const StagedArchive::Place& place = found->second;
      const StagedMember* member =
          place.member == kNoMember ? nullptr : &archive_.members[place.member];
      const bool fifo = member && member->member.type == '6';
      if (type != (fifo ? static_cast<unsigned char>(DT_FIFO) : DirentKind(place.kind))) {
        problem = path + ": extracted as another kind of file than the archive was read to hold";
        break;
      }
      if (member) {
        ++found_;
        inodes_[place.member] = entry->d_ino;
        if (place.kind == '2' && member->member.type == '2') {
          const std::string& link = member->member.link;
          std::string target(link.size() + 1, '\0');
          const ssize_t length = ::readlinkat(fd, entry->d_name, target.data(), target.size());
          if (length < 0 || static_cast<std::size_t>(length) != link.size() ||
              target.compare(0, link.size(), link) != 0) {
            problem = path + ": extracted as a link to another target than the archive holds";
            break;
          }
        }
      }
      if (type == DT_DIR) directories.emplace_back(name);
    }
    ::closedir(dir);
    if (!problem.empty() || signal_ != 0) return problem;
    for (const std::string& name : directories) {
      const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const std::string below = prefix.empty() ? name : prefix + "/" + name;
      if (child < 0) return below + ": cannot be read in the staging directory";
      problem = Walk(child, below);
      ::close(child);
      if (!problem.empty() || signal_ != 0) return problem;
    }
    return {};
  }

  // Every member found, each hard link the same file as its target.
  std::string Missing() const {
    const std::vector<StagedMember>& members = archive_.members;
    if (found_ != members.size())
      for (std::size_t i = 0; i < members.size(); ++i)
        if (inodes_[i] == 0)
          return members[i].path + ": not extracted, though the archive was read to hold it";
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].member.type != '1') continue;
      const std::optional<std::string> target = InstallPath(members[i].member.link);
      const auto place = target ? archive_.places.find(*target) : archive_.places.end();
      if (place == archive_.places.end() || place->second.member == kNoMember ||
          inodes_[place->second.member] != inodes_[i])
        return members[i].path + ": not extracted as a hard link to " + members[i].member.link;
    }
    return {};
  }

 private:
  static constexpr std::size_t kEntriesBetweenChecks = 256;

  const StagedArchive& archive_;
  std::vector<ino_t> inodes_;
  std::size_t found_ = 0;
  std::size_t entries_ = 0;
  int signal_ = 0;
};

}  // namespace

std::string CompareStaging(int staging_fd, const StagedArchive& archive, int& signal_number) {
  StagingWalk walk(archive);
  std::string problem = walk.Walk(staging_fd, "");
  signal_number = walk.signal();
  if (!problem.empty() || signal_number != 0) return problem;
  return walk.Missing();
}

}  // namespace installer
