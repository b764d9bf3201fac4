#include "medium/signature_check.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace installer {

namespace {

constexpr std::string_view kStatusPrefix = "[GNUPG:] ";
// The most of gpgv's status and error output read back: far beyond what it
// says of one signature.
constexpr std::size_t kOutputLimit = 1u << 16;

// The word `index` (0-based) of a status line's arguments, or empty.
std::string Word(std::string_view arguments, std::size_t index) {
  std::size_t start = 0;
  for (;;) {
    while (start < arguments.size() && arguments[start] == ' ') ++start;
    const std::size_t end = std::min(arguments.find(' ', start), arguments.size());
    if (start >= arguments.size()) return {};
    if (index-- == 0) return std::string(arguments.substr(start, end - start));
    start = end;
  }
}

// `text` without the newlines and blanks that end it.
std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return std::string(text);
}

std::string ReadBack(int fd) {
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  while (text.size() < kOutputLimit) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return text;
}

}  // namespace

SignatureVerdict ReadGpgvStatus(std::string_view status, int wait_status, std::string_view errors) {
  bool good = false, valid = false, no_data = false;
  SignatureVerdict verdict;
  std::string good_key;
  SignatureVerdict worst;  // the first bad news, when there is any
  bool bad_news = false;
  const auto news = [&](SignatureVerdict::Kind kind, std::string key, std::string detail) {
    if (bad_news) return;
    bad_news = true;
    worst = SignatureVerdict{kind, std::move(key), std::move(detail)};
  };
  for (std::size_t start = 0; start < status.size();) {
    std::size_t end = status.find('\n', start);
    if (end == std::string_view::npos) end = status.size();
    std::string_view line = status.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with(kStatusPrefix)) continue;
    line.remove_prefix(kStatusPrefix.size());
    const std::size_t blank = line.find(' ');
    const std::string_view keyword = line.substr(0, blank);
    const std::string_view arguments =
        blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    if (keyword == "GOODSIG") {
      good = true;
      good_key = Word(arguments, 0);
    } else if (keyword == "VALIDSIG") {
      valid = true;
      good_key = Word(arguments, 0);
    } else if (keyword == "BADSIG") {
      news(SignatureVerdict::Kind::kBad, Word(arguments, 0), "");
    } else if (keyword == "ERRSIG") {
      // The return code 9: no public key; else a signature gpgv cannot
      // check at all (an unknown algorithm).
      const std::string key = Word(arguments, 6).empty() ? Word(arguments, 0) : Word(arguments, 6);
      if (Word(arguments, 5) == "9")
        news(SignatureVerdict::Kind::kUnknownKey, key, "");
      else
        news(SignatureVerdict::Kind::kFailed, key,
             "gpgv cannot check the signature (error code " + Word(arguments, 5) + ")");
    } else if (keyword == "EXPKEYSIG") {
      news(SignatureVerdict::Kind::kRejected, Word(arguments, 0), "the key has expired");
    } else if (keyword == "REVKEYSIG") {
      news(SignatureVerdict::Kind::kRejected, Word(arguments, 0), "the key was revoked");
    } else if (keyword == "EXPSIG") {
      news(SignatureVerdict::Kind::kRejected, Word(arguments, 0), "the signature has expired");
    } else if (keyword == "NODATA") {
      no_data = true;
    }
  }
  if (bad_news) return worst;
  const bool exited_zero = WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
  if (good && valid && exited_zero)
    return SignatureVerdict{SignatureVerdict::Kind::kGood, good_key, ""};
  if (no_data ||
      (!good && !valid && errors.find("not a detached signature") != std::string_view::npos))
    return SignatureVerdict{SignatureVerdict::Kind::kNotSignature, "", ""};
  verdict.kind = SignatureVerdict::Kind::kFailed;
  std::string detail = "gpgv gave no verdict";
  if (wait_status == -1)
    detail = "gpgv could not be started";
  else if (WIFEXITED(wait_status))
    detail += " (exit status " + std::to_string(WEXITSTATUS(wait_status)) + ")";
  else if (WIFSIGNALED(wait_status))
    detail += " (ended by signal " + std::to_string(WTERMSIG(wait_status)) + ")";
  const std::string said = Trimmed(errors);
  if (!said.empty()) detail += ":\n" + said;
  verdict.detail = detail;
  return verdict;
}

std::string DescribeVerdict(const SignatureVerdict& verdict) {
  const std::string by = verdict.key.empty() ? std::string() : " by key " + verdict.key;
  switch (verdict.kind) {
    case SignatureVerdict::Kind::kGood:
      return "good signature" + by;
    case SignatureVerdict::Kind::kBad:
      return "bad signature" + by + ": the checksum list is not the one signed";
    case SignatureVerdict::Kind::kUnknownKey:
      return "signed" + by + ", which is none of the trusted keys";
    case SignatureVerdict::Kind::kNotSignature:
      return "not a detached OpenPGP signature";
    case SignatureVerdict::Kind::kRejected:
      return "signature" + by + " not accepted: " + verdict.detail;
    case SignatureVerdict::Kind::kFailed:
      break;
  }
  return "the signature cannot be checked: " + verdict.detail;
}

std::string NoSignature(const std::string& list_path) {
  return "missing: the checksum list " + list_path +
         " is not signed, and the trusted keys admit only a signed one";
}

SignatureVerdict RunGpgv(CommandRunner& runner, const GpgvRequest& request) {
  std::vector<std::string> argv = {request.gpgv, "--homedir", request.home, "--status-fd", "1"};
  for (const std::string& keyring : request.keyrings) {
    argv.push_back("--keyring");
    argv.push_back(keyring);
  }
  argv.push_back("--");
  argv.push_back(request.signature);
  argv.push_back(request.data);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int pid = runner.StartProgram(argv, input, request.status_fd, request.error_fd);
  const int error = errno;
  if (input >= 0) ::close(input);
  if (pid < 0) {
    SignatureVerdict verdict;
    verdict.detail = "cannot start " + request.gpgv + ": " + std::strerror(error);
    return verdict;
  }
  const int status = runner.WaitProgram(pid);
  return ReadGpgvStatus(ReadBack(request.status_fd), status, ReadBack(request.error_fd));
}

std::string FindGpgv() {
  for (std::string_view path : kGpgvPaths) {
    const std::string candidate(path);
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

Keyrings KeyringFiles(const std::string& place, bool missing_is_empty) {
  Keyrings keyrings;
  const auto readable = [&](const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      keyrings.error = file + ": " + std::strerror(errno);
      return false;
    }
    ::close(fd);
    return true;
  };
  struct stat info {};
  if (::stat(place.c_str(), &info) != 0) {
    if (!(missing_is_empty && errno == ENOENT))
      keyrings.error = place + ": " + std::strerror(errno);
    return keyrings;
  }
  if (S_ISREG(info.st_mode)) {
    if (readable(place)) keyrings.files.push_back(place);
    return keyrings;
  }
  if (!S_ISDIR(info.st_mode)) {
    keyrings.error = place + ": neither a keyring file nor a directory of keyrings";
    return keyrings;
  }
  DIR* directory = ::opendir(place.c_str());
  if (directory == nullptr) {
    keyrings.error = place + ": " + std::strerror(errno);
    return keyrings;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with('.') || !name.ends_with(".gpg")) continue;
    names.emplace_back(name);
  }
  ::closedir(directory);
  std::sort(names.begin(), names.end());
  const std::string prefix = place.ends_with('/') ? place : place + "/";
  for (const std::string& name : names) {
    const std::string file = prefix + name;
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (!readable(file)) return Keyrings{{}, keyrings.error};
    keyrings.files.push_back(file);
  }
  return keyrings;
}

}  // namespace installer
