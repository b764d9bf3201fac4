/*
 * Turns the output of a gpgv run into one verdict on a detached signature, puts verdicts into
 * words, and locates the gpgv program and the keyring files. ReadGpgvStatus does not start gpgv;
 * it is handed the status text, wait status and error text of a finished run. It sorts the status
 * lines into one record per signature, lets the first bad report outweigh any good one, and has
 * FingerprintOf choose the key's name from the record concerned. The file lookups report failure
 * through an empty path or an error text.
 */
#include "medium/signature_check.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace installer {

namespace {

// Lines that do not begin with this are passed over, so other text mixed into the status output
// has no effect.
constexpr std::string_view kStatusPrefix = "[GNUPG:] ";

// The word `index` (0-based) of a status line's arguments, or empty.
std::string Word(std::string_view arguments, std::size_t index) {
  // Runs of blanks count as one separator. For "AB  CD" and index 1, the first round ends at 2 and
  // lowers the index to 0; the second skips to 4 and returns "CD".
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

std::string Upper(std::string text) {
  // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// What gpgv said of one signature (the lines from one NEWSIG to the next).
struct SignatureLines {
  std::string key_id;             // of GOODSIG, BADSIG, ERRSIG, EXPSIG, ...
  std::string valid_fingerprint;  // VALIDSIG: the primary key's, else the signing key's
  std::string issuer;             // ERRSIG: the signing key's, when the signature gives it
  std::vector<std::string> considered;  // KEY_CONSIDERED: keys of the keyrings looked at
  // Stays false on a fresh record, so that a NEWSIG arriving before anything else reuses the
  // record instead of opening a second one.
  bool said = false;                    // any of these lines came
};

// The fingerprint that names the key of `signature`, or empty.
std::string FingerprintOf(const SignatureLines& signature) {
  // Tried from the most direct source to the least: the fingerprint of VALIDSIG, the issuer of
  // ERRSIG, then a key id that is itself a full fingerprint, and last the considered keys.
  for (const std::string& candidate : {signature.valid_fingerprint, signature.issuer})
    if (IsFingerprint(candidate)) return Upper(candidate);
  const std::string id = Upper(signature.key_id);
  if (IsFingerprint(id)) return id;
  // A key of the keyrings that gpgv considered: the one whose fingerprint
  // ends in the key id, else the only one (a subkey made the signature).
  std::string only;
  bool several = false;
  for (const std::string& considered : signature.considered) {
    const std::string fingerprint = Upper(considered);
    if (!IsFingerprint(fingerprint)) continue;
    // An empty id must be ruled out, because every string ends with the empty string and the first
    // considered key would match.
    if (!id.empty() && fingerprint.ends_with(id)) return fingerprint;
    // Only a different fingerprint counts as a second key; the same key considered twice still
    // leaves one candidate.
    if (!only.empty() && only != fingerprint) several = true;
    only = fingerprint;
  }
  // With several candidates and no matching id the key stays unnamed, so a message does not name
  // the wrong one.
  return several ? std::string() : only;
}

}  // namespace

bool IsFingerprint(std::string_view text) {
  // The length alone turns away key ids: one of 16 digits is hexadecimal but no fingerprint.
  if (text.size() != 40 && text.size() != 64) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

SignatureVerdict ReadGpgvStatus(std::string_view status, int wait_status, std::string_view errors) {
  bool good = false, valid = false, no_data = false;
  // Begins with one record, so back() is valid and lines that come before any NEWSIG have a place
  // to go.
  std::vector<SignatureLines> signatures(1);
  std::size_t good_signature = 0;
  // The first bad news, when there is any, and the signature it is about.
  SignatureVerdict worst;
  std::size_t worst_signature = 0;
  bool bad_news = false;
  // Keeps the first bad report and ignores later ones. The signature is remembered by index
  // because the vector may grow and move its records. The key is left empty until the loop ends.
  const auto news = [&](SignatureVerdict::Kind kind, std::string detail) {
    if (bad_news) return;
    bad_news = true;
    worst = SignatureVerdict{kind, "", std::move(detail)};
    worst_signature = signatures.size() - 1;
  };
  for (std::size_t start = 0; start < status.size();) {
    std::size_t end = status.find('\n', start);
    // A last line without a newline ends at the end of the text; `start` then becomes size + 1,
    // which ends the loop.
    if (end == std::string_view::npos) end = status.size();
    std::string_view line = status.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with(kStatusPrefix)) continue;
    line.remove_prefix(kStatusPrefix.size());
    const std::size_t blank = line.find(' ');
    const std::string_view keyword = line.substr(0, blank);
    const std::string_view arguments =
        blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    if (keyword == "NEWSIG") {
      // gpgv's first NEWSIG opens the first signature.
      if (signatures.back().said) signatures.emplace_back();
      continue;
    }
    SignatureLines& current = signatures.back();
    current.said = true;
    if (keyword == "KEY_CONSIDERED") {
      current.considered.push_back(Word(arguments, 0));
      continue;
    }
    if (keyword == "VALIDSIG") {
      // Not enough for kGood by itself: a GOODSIG line and exit status 0 are needed too.
      valid = true;
      good_signature = signatures.size() - 1;
      // The primary key's fingerprint, when gpgv gives it, else the
      // signing key's.
      current.valid_fingerprint = Word(arguments, 9).empty() ? Word(arguments, 0) : Word(arguments, 9);
      continue;
    }
    if (keyword != "GOODSIG" && keyword != "BADSIG" && keyword != "ERRSIG" &&
        keyword != "EXPKEYSIG" && keyword != "REVKEYSIG" && keyword != "EXPSIG") {
      // Only noted here, because bad news about a signature takes precedence over it after the
      // loop.
      if (keyword == "NODATA") no_data = true;
      continue;
    }
    // The six keywords that get this far all carry the key id as their first word.
    current.key_id = Word(arguments, 0);
    if (keyword == "GOODSIG") {
      good = true;
      good_signature = signatures.size() - 1;
    } else if (keyword == "BADSIG") {
      news(SignatureVerdict::Kind::kBad, "");
    } else if (keyword == "ERRSIG") {
      // The fingerprint of the key that made the signature, when the
      // signature gives it ("-" or nothing when not).
      current.issuer = Word(arguments, 6);
      // The return code 9: no public key; else a signature gpgv cannot
      // check at all (an unknown algorithm).
      if (Word(arguments, 5) == "9")
        news(SignatureVerdict::Kind::kUnknownKey, "");
      else
        news(SignatureVerdict::Kind::kFailed,
             "gpgv cannot check the signature (error code " + Word(arguments, 5) + ")");
    } else if (keyword == "EXPKEYSIG") {
      news(SignatureVerdict::Kind::kRejected, "the key has expired");
    } else if (keyword == "REVKEYSIG") {
      news(SignatureVerdict::Kind::kRejected, "the key was revoked");
    } else {
      news(SignatureVerdict::Kind::kRejected, "the signature has expired");
    }
  }
  // Comes before the good case, so one bad, unknown or expired signature decides the verdict even
  // when another signature is good.
  if (bad_news) {
    // Looked up only now, since KEY_CONSIDERED lines that help to name the key may follow the line
    // with the bad news.
    worst.key = FingerprintOf(signatures[worst_signature]);
    return worst;
  }
  SignatureVerdict verdict;
  const bool exited_zero = WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
  if (good && valid && exited_zero)
    return SignatureVerdict{SignatureVerdict::Kind::kGood, FingerprintOf(signatures[good_signature]),
                            ""};
  // The error text is consulted only when no good or valid signature was reported. The phrase is
  // matched as it stands in English, so this branch depends on gpgv's messages not being
  // translated.
  if (no_data ||
      (!good && !valid && errors.find("not a detached signature") != std::string_view::npos))
    return SignatureVerdict{SignatureVerdict::Kind::kNotSignature, "", ""};
  verdict.kind = SignatureVerdict::Kind::kFailed;
  std::string detail = "gpgv gave no verdict";
  // -1 stands for a gpgv that never ran and is tested before the macros take the value apart as a
  // real wait status.
  if (wait_status == -1)
    detail = "gpgv could not be started";
  else if (WIFEXITED(wait_status))
    detail += " (exit status " + std::to_string(WEXITSTATUS(wait_status)) + ")";
  else if (WIFSIGNALED(wait_status))
    detail += " (ended by signal " + std::to_string(WTERMSIG(wait_status)) + ")";
  const std::string said = Trimmed(errors);
  // The error text starts on a line of its own: exit status 2 gives "gpgv gave no verdict (exit
  // status 2):" and then what gpgv wrote.
  if (!said.empty()) detail += ":\n" + said;
  verdict.detail = detail;
  return verdict;
}

std::string DescribeVerdict(const SignatureVerdict& verdict) {
  // Carries its own leading blank, so the sentences below read properly with or without a key.
  const std::string by = verdict.key.empty() ? std::string() : " by key " + verdict.key;
  switch (verdict.kind) {
    case SignatureVerdict::Kind::kGood:
      return "good signature" + by;
    case SignatureVerdict::Kind::kBad:
      return "bad signature" + by + ": the checksum list is not the one signed";
    case SignatureVerdict::Kind::kUnknownKey:
      if (verdict.key.empty())
        return "signed by a key that is none of the trusted keys; the signature does not give "
               "the key's fingerprint";
      return "signed" + by + ", which is none of the trusted keys";
    case SignatureVerdict::Kind::kNotSignature:
      return "not a detached OpenPGP signature";
    case SignatureVerdict::Kind::kRejected:
      return "signature" + by + " not accepted: " + verdict.detail;
    case SignatureVerdict::Kind::kFailed:
      // Leaves the switch for the return after it, which also gives the function a result for a
      // value outside the enumeration.
      break;
  }
  return "the signature cannot be checked: " + verdict.detail;
}

std::string NoSignature(const std::string& list_path) {
  return "missing: the checksum list " + list_path +
         " is not signed, and the trusted keys admit only a signed one";
}

std::string FindGpgv() {
  for (std::string_view path : kGpgvPaths) {
    const std::string candidate(path);
    struct stat info {};
    // The file type is tested as well because a directory can pass the X_OK check. stat() follows
    // symbolic links, so a link to an executable file is accepted.
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

Keyrings KeyringFiles(const std::string& place, bool missing_is_empty) {
  Keyrings keyrings;
  // Tests by really opening the file, and on failure leaves the reason in `keyrings.error`.
  // O_NONBLOCK keeps the open from waiting for a writer, should the name lead to a FIFO by then.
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
    // Only ENOENT is excused; a place that cannot be reached for lack of permission is an error
    // even with `missing_is_empty`.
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
    // The test for a leading dot also drops the entries "." and "..".
    if (name.starts_with('.') || !name.ends_with(".gpg")) continue;
    // Copies the name, since `name` points into an entry that the next readdir() may overwrite.
    names.emplace_back(name);
  }
  ::closedir(directory);
  // readdir() promises no order; sorting gives the same list on every run.
  std::sort(names.begin(), names.end());
  const std::string prefix = place.ends_with('/') ? place : place + "/";
  for (const std::string& name : names) {
    const std::string file = prefix + name;
    // Entries that are not regular files, or have vanished since the listing, are passed over
    // without an error, unlike an unreadable file below.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // Returns the error with an empty list, dropping the files gathered so far, so a caller does
    // not go on with part of the keyrings.
    if (!readable(file)) return Keyrings{{}, keyrings.error};
    keyrings.files.push_back(file);
  }
  return keyrings;
}

}  // namespace installer
