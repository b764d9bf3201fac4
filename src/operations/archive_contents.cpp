#include "operations/archive_contents.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "checksums/sha256.h"
#include "operations/archive_file.h"
#include "system/command_runner.h"
#include "system/pipe_write.h"

namespace installer {

namespace {

constexpr std::size_t kChunk = 1 << 20;

// Collects the members the parser announces.
class MemberCollector : public TarListener {
 public:
  explicit MemberCollector(std::vector<TarMember>& members) : members_(members) {}
  void OnMember(TarMember&& member, std::string_view) override {
    members_.push_back(std::move(member));
  }
  void OnData(std::string_view) override {}
  void OnGlobal(std::string_view) override {}

 private:
  std::vector<TarMember>& members_;
};

std::string ReadError(int error) { return std::string("cannot be read: ") + std::strerror(error); }

// A plain archive: headers parsed straight from the file.
void ReadPlain(int fd, bool checksum, const std::atomic<bool>& cancel,
               const std::function<void(std::uint64_t)>& progress, TarParser& parser,
               std::optional<checking::Sha256>& sha, std::string& error) {
  std::vector<char> buffer(kChunk);
  std::uint64_t offset = 0;
  for (;;) {
    if (cancel) {
      error = "reading stopped";
      return;
    }
    // Without a checksum only the headers matter: the data of each member
    // is passed over.
    if (!checksum) {
      const std::uint64_t skipped = parser.SkipData();
      offset += skipped;
      if (progress && skipped != 0) progress(skipped);
    }
    const ssize_t got = ReadArchiveBytes(fd, buffer.data(), buffer.size(), &offset);
    if (got < 0) {
      error = ReadError(errno);
      return;
    }
    if (got == 0) return;
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    if (progress) progress(bytes.size());
    if (sha) sha->Update(bytes.data(), bytes.size());
    if (!parser.Feed(bytes) && !checksum) return;
  }
}

// A compressed archive: the file's bytes go to gunzip (and into the
// checksum), and gunzip's output to the parser.
void ReadCompressed(CommandRunner& runner, int fd, const std::atomic<bool>& cancel,
                    const std::function<void(std::uint64_t)>& progress, TarParser& parser,
                    std::optional<checking::Sha256>& sha, std::string& error) {
  int to_gunzip[2], from_gunzip[2];
  if (::pipe2(to_gunzip, O_CLOEXEC) != 0) {
    error = ReadError(errno);
    return;
  }
  if (::pipe2(from_gunzip, O_CLOEXEC) != 0) {
    error = ReadError(errno);
    ::close(to_gunzip[0]);
    ::close(to_gunzip[1]);
    return;
  }
  // What gunzip would say of a damaged file, the installer says itself:
  // after a checksum that differs, when there is one.
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int pid = runner.StartProgram({"gunzip", "-c"}, to_gunzip[0], from_gunzip[1], quiet);
  if (quiet >= 0) ::close(quiet);
  ::close(to_gunzip[0]);
  ::close(from_gunzip[1]);
  if (pid < 0) {
    error = std::string("gunzip could not be started: ") + std::strerror(errno);
    ::close(to_gunzip[1]);
    ::close(from_gunzip[0]);
    return;
  }
  ::fcntl(to_gunzip[1], F_SETFL, ::fcntl(to_gunzip[1], F_GETFL) | O_NONBLOCK);
  int in = to_gunzip[1];
  const int out = from_gunzip[0];
  std::vector<char> raw(kChunk), plain(kChunk);
  std::size_t raw_begin = 0, raw_end = 0;
  std::uint64_t offset = 0;
  bool raw_done = false;
  for (;;) {
    if (cancel) {
      error = "reading stopped";
      break;
    }
    pollfd fds[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
    // Woken now and then to see whether the read is still wanted.
    const int ready = ::poll(fds, in >= 0 ? 2 : 1, 100);
    if (ready == 0) continue;
    if (ready < 0) {
      if (errno == EINTR) continue;
      error = ReadError(errno);
      break;
    }
    if (in >= 0 && fds[1].revents != 0) {
      if (raw_begin == raw_end && !raw_done) {
        const ssize_t got = ReadArchiveBytes(fd, raw.data(), raw.size(), &offset);
        if (got < 0) {
          error = ReadError(errno);
          break;
        }
        raw_begin = 0;
        raw_end = static_cast<std::size_t>(got);
        raw_done = got == 0;
        if (sha) sha->Update(raw.data(), raw_end);
        if (progress && raw_end != 0) progress(raw_end);
      }
      if (raw_begin < raw_end) {
        const ssize_t put =
            WriteToPipe(in, std::string_view(raw.data() + raw_begin, raw_end - raw_begin));
        if (put > 0) raw_begin += static_cast<std::size_t>(put);
        // gunzip stopped reading: what it wrote, and its status, tell why.
        if (put < 0 && errno != EAGAIN) raw_done = true, raw_begin = raw_end;
      }
      if (raw_done && raw_begin == raw_end) {
        ::close(in);
        in = -1;
      }
    }
    if (fds[0].revents != 0) {
      ssize_t got;
      do {
        got = ::read(out, plain.data(), plain.size());
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        error = ReadError(errno);
        break;
      }
      if (got == 0) break;
      // Past the end of the archive the rest is read, not parsed, so that
      // gunzip checks the whole file.
      parser.Feed(std::string_view(plain.data(), static_cast<std::size_t>(got)));
    }
  }
  if (in >= 0) ::close(in);
  ::close(out);
  if (!error.empty()) ::kill(pid, SIGKILL);
  const int status = runner.WaitProgram(pid);
  if (error.empty() && !Succeeded(status)) error = "gunzip failed to decompress it";
  // The file may be longer than what gunzip read before it failed; with a
  // checksum, the rest is hashed still, so that a mismatch is what is told.
  if (sha && !raw_done) {
    for (;;) {
      const ssize_t got = ReadArchiveBytes(fd, raw.data(), raw.size(), &offset);
      if (got <= 0) break;
      sha->Update(raw.data(), static_cast<std::size_t>(got));
    }
  }
}

}  // namespace

ArchiveContents ReadArchive(CommandRunner& runner, int fd, bool compressed, bool checksum,
                            const std::atomic<bool>& cancel,
                            const std::function<void(std::uint64_t)>& progress) {
  ArchiveContents contents;
  MemberCollector collector(contents.members);
  TarParser parser(collector);
  std::optional<checking::Sha256> sha;
  if (checksum) sha.emplace();
  if (compressed)
    ReadCompressed(runner, fd, cancel, progress, parser, sha, contents.error);
  else
    ReadPlain(fd, checksum, cancel, progress, parser, sha, contents.error);
  if (sha) contents.checksum = sha->HexDigest();
  if (contents.error.empty() && !parser.Finish()) contents.error = parser.error();
  if (contents.error.empty() && !parser.error().empty()) contents.error = parser.error();
  return contents;
}

}  // namespace installer
