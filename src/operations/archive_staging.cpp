#include "operations/archive_staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "checksums/sha256.h"
#include "medium/member_path.h"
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

// Passes the chosen members on to the extractor, each whole, and keeps
// what it passed. Symbolic links (and hard links to them) are passed last,
// after every other member, so that nothing the extractor writes goes
// through a link the archive made.
class StagingFilter : public TarListener {
 public:
  StagingFilter(MemberChooser& chooser, StagedArchive& staged)
      : chooser_(chooser), members_(staged.members), places_(staged.places) {}

  void OnMember(TarMember&& member, std::string_view headers) override {
    keep_ = false;
    if (!error_.empty() || !chooser_.Take(member, path_, runs_)) return;
    const std::string& path = path_;
    if (IsInstallersOwnName(path))
      return Refuse(path + ": not extracted: the name is the installer's own");
    const bool through = !EachDirectoryAbove(path, [&](std::string_view above) {
      const auto found = places_.find(above);
      if (found == places_.end() || IsDirectory(found->second.kind)) return true;
      Refuse(path + ": not extracted: " + std::string(above) +
             (found->second.kind == '2' ? " is a symbolic link" : " is not a directory"));
      return false;
    });
    if (through) return;
    const auto there = places_.find(path);
    if (there != places_.end()) {
      // A directory again sets its attributes again, and a directory
      // member may follow what lies below it; anything else twice is no
      // tree the table of contents describes.
      if (member.type != '5' || !IsDirectory(there->second.kind))
        return Refuse(path + ": more than one member of that name");
      out_.append(headers);
      if (there->second.kind == '5') return;
    }
    char kind = member.type;
    if (member.type == '1') {
      const std::optional<std::string> target = InstallPath(member.link);
      const auto found = target ? places_.find(*target) : places_.end();
      if (found == places_.end() || IsDirectory(found->second.kind))
        return Refuse(path + ": not extracted: a hard link to " + member.link +
                      ", which the load does not bring before it");
      kind = found->second.kind == '2' ? '2' : '0';
    }
    if (there == places_.end()) {
      if (kind == '2')
        deferred_.append(headers);
      else
        out_.append(headers);
    }
    keep_ = kind != '2' && kind != '5' && member.size != 0;
    kind = kind == '5' || kind == '2' ? kind : '0';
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
  void OnGlobal(std::string_view headers) override { out_.append(headers); }

  bool keep() const { return keep_; }
  const std::string& error() const { return error_; }
  std::string& out() { return out_; }
  std::string& deferred() { return deferred_; }

 private:
  static bool IsDirectory(char kind) { return kind == '5' || kind == 'i'; }
  void Refuse(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    keep_ = false;
  }

  MemberChooser& chooser_;
  std::vector<StagedMember>& members_;
  std::unordered_map<std::string, StagedArchive::Place, PathHash, std::equal_to<>>& places_;
  std::string path_;
  std::vector<std::uint16_t> runs_;
  bool keep_ = false;
  std::string out_;
  std::string deferred_;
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
      if (!tar_gone_ && written_ < out.size() && (compressed_ || out.size() - written_ >= kChunk ||
                                                   input_done_ || parsed_to_end_)) {
        // The extractor's pipe blocks while it is full: a plain archive is
        // read no faster than it is extracted. A signal interrupts the
        // write (the broken pipe of an extractor that ended included).
        const ssize_t put = WriteToPipeInterruptibly(to_tar_, std::string_view(out).substr(written_));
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
          out.append(filter_.deferred());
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
  // false when it failed.
  bool FinishGunzip(bool stopped) {
    if (to_gunzip_ >= 0) ::close(to_gunzip_), to_gunzip_ = -1;
    if (from_gunzip_ >= 0) ::close(from_gunzip_), from_gunzip_ = -1;
    if (gunzip_ <= 0) return true;
    if (stopped) ::kill(gunzip_, SIGKILL);
    AwaitChild(gunzip_);
    const int status = runner_.WaitProgram(gunzip_);
    gunzip_ = -1;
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
    // What gunzip would say of a damaged file, the installer says itself:
    // after a checksum that differs, when there is one.
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    gunzip_ = runner_.StartProgram({"gunzip", "-c"}, in[0], out[1], quiet);
    if (quiet >= 0) ::close(quiet);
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
  int gunzip_ = -1, to_gunzip_ = -1, from_gunzip_ = -1;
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
  const int tar = runner.StartProgramIn(
      staging_fd, true, {"/bin/tar", "xf", "-", "--delay-directory-restore"}, to_tar[0], -1);
  ::close(to_tar[0]);
  if (tar < 0) {
    ::close(to_tar[1]);
    staged.error = std::string("/bin/tar could not be started: ") + std::strerror(errno);
    return staged;
  }
  StagingFilter filter(chooser, staged);
  Stream stream(runner, fd, compressed, checksum, filter, progress);
  stream.Run(to_tar[1], staged);
  const bool stopped = !staged.error.empty() || !staged.refused.empty() || staged.signal != 0;
  // A stopped extractor is ended before its input closes: the end of a cut
  // stream would have it report a damaged archive of its own.
  if (stopped) ::kill(tar, SIGKILL);
  ::close(to_tar[1]);
  const bool gunzip_succeeded = stream.FinishGunzip(stopped);
  if (const int signal_number = AwaitChild(tar); signal_number != 0 && staged.signal == 0)
    staged.signal = signal_number;
  const int tar_status = runner.WaitProgram(tar);
  staged.checksum = stream.Checksum();
  if (stopped) return staged;
  if (!gunzip_succeeded) {
    staged.error = "gunzip failed to decompress it";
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
    if (!problem.empty()) return problem;
    for (const std::string& name : directories) {
      const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const std::string below = prefix.empty() ? name : prefix + "/" + name;
      if (child < 0) return below + ": cannot be read in the staging directory";
      problem = Walk(child, below);
      ::close(child);
      if (!problem.empty()) return problem;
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
  const StagedArchive& archive_;
  std::vector<ino_t> inodes_;
  std::size_t found_ = 0;
};

}  // namespace

std::string CompareStaging(int staging_fd, const StagedArchive& archive) {
  StagingWalk walk(archive);
  if (std::string problem = walk.Walk(staging_fd, ""); !problem.empty()) return problem;
  return walk.Missing();
}

}  // namespace installer
