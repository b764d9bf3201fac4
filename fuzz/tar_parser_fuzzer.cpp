// The tar reader on any bytes: it never reads outside what it is given, and
// what it makes of a stream does not depend on how the stream is cut into
// pieces. Passing on every member it announces, whole, gives a stream that
// reads as the same members: what the extractor is handed is what was
// decided on. And whatever it accepts, /bin/tar lists under the same names:
// a stream the two read two ways is refused.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "medium/member_path.h"
#include "medium/tar_headers.h"
#include "medium/tar_parser.h"

namespace {

struct Recorder : installer::TarListener {
  void OnMember(installer::TarMember&& member) override {
    stream.append(installer::CanonicalHeaders(member));
    members.push_back(std::move(member));
  }
  void OnData(std::string_view data) override { stream.append(data); }
  std::vector<installer::TarMember> members;
  std::string stream;
};

// Reads `bytes` in pieces of `piece` bytes.
Recorder Read(std::string_view bytes, std::size_t piece, bool& whole, std::string& error) {
  Recorder recorder;
  installer::TarParser parser(recorder);
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    if (!parser.Feed(bytes.substr(at, piece))) break;
  whole = parser.Finish();
  error = parser.error();
  return recorder;
}

// The names /bin/tar lists of `bytes`, one per line; nullopt when it cannot
// be asked.
std::optional<std::vector<std::string>> TarListing(std::string_view bytes) {
  static std::string path = [] {
    char name[] = "/tmp/tar-parser-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return std::string();
    close(fd);
    std::atexit([] { unlink(path.c_str()); });
    return std::string(name);
  }();
  if (path.empty()) return std::nullopt;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::nullopt;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  FILE* listing = popen(
      ("LC_ALL=C /bin/tar tf '" + path + "' --quoting-style=literal 2>/dev/null").c_str(), "r");
  if (listing == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  // The fuzzer's own timer interrupts reads now and then: they are
  // retried, so the listing is read whole.
  for (;;) {
    const ssize_t got = read(fileno(listing), buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  // Only what /bin/tar itself said counts: not a listing cut short because
  // it could not be started, or was ended by a signal.
  const int status = pclose(listing);
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) > 2) return std::nullopt;
  std::vector<std::string> names;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    names.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses how the rest is cut.
  const std::size_t piece = 1 + data[0] * 7u;
  const std::string_view bytes = fuzzing::AsText(data + 1, size - 1);

  bool whole_at_once = false, whole_in_pieces = false;
  std::string error_at_once, error_in_pieces;
  const Recorder at_once = Read(bytes, bytes.size() + 1, whole_at_once, error_at_once);
  const Recorder in_pieces = Read(bytes, piece, whole_in_pieces, error_in_pieces);
  fuzzing::Require(at_once.members == in_pieces.members, "the same members, however cut");
  fuzzing::Require(at_once.stream == in_pieces.stream, "the same bytes passed on, however cut");
  fuzzing::Require(whole_at_once == whole_in_pieces && error_at_once == error_in_pieces,
                   "the same outcome, however cut");

  if (whole_at_once) {
    bool whole_again = false;
    std::string error_again;
    const Recorder again = Read(at_once.stream, 512, whole_again, error_again);
    fuzzing::Require(whole_again && again.members == at_once.members,
                     "the members passed on read as the same members");
    // Names a load could extract, each on a line of its own.
    std::vector<std::string> names;
    bool comparable = !at_once.members.empty();
    for (const installer::TarMember& member : at_once.members) {
      comparable = comparable && member.type != 'V' &&
                   member.name.find('\n') == std::string::npos &&
                   installer::InstallPath(member.name).value_or("") != "";
      names.push_back(member.name);
    }
    if (comparable)
      if (const auto listed = TarListing(bytes))
        fuzzing::Require(*listed == names, "/bin/tar lists what was accepted under the same names");
  }
  return 0;
}
