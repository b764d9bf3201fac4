#pragma once
// The medium's checksum list: the SHA-256 checksum of every file of the
// medium, in the line format of sha256sum, so that `sha256sum -c` checks
// the medium where it lies. It stands beside the table of contents.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "medium/small_file.h"

namespace installer {

// The list's name for each name variant index of the table of contents:
// the same case and the same version ending (";1", "-1"), so that a CD-ROM
// presentation that keeps the table of contents' name keeps the list's
// name too. "00" is no archive volume's file and sorts before "01.toc";
// "00.SUM" is an ISO 9660 level-1 name (8.3, upper case, digits).
inline constexpr std::array<std::string_view, 6> kChecksumListNames = {
    "00.sum", "00.sum;1", "00.sum-1", "00.SUM", "00.SUM;1", "00.SUM-1"};

// The name of the detached OpenPGP signature of the list, beside it, for
// each name variant index, after the same convention. The signature is not
// itself named in the list: it is made of the list, so the list cannot
// hold its checksum.
inline constexpr std::array<std::string_view, 6> kSignatureNames = {
    "00.sig", "00.sig;1", "00.sig-1", "00.SIG", "00.SIG;1", "00.SIG-1"};

// A SHA-256 checksum as text: 64 hexadecimal digits.
inline constexpr std::size_t kChecksumDigits = 64;

// One line of a checksum list, read.
struct ChecksumLine {
  enum class Kind {
    kChecksum,   // a file and its checksum
    kIgnored,    // empty, or a comment ('#' in the first column)
    kMalformed,  // neither: sha256sum -c reports it as improperly formatted
  };
  Kind kind = Kind::kMalformed;
  std::string name;      // the file's name, unescaped
  std::string checksum;  // 64 lower-case hexadecimal digits
};

// Reads one line (without its newline) as sha256sum -c does: "CHECKSUM
// NAME" with a blank and a blank or '*' between them (or a single blank or
// tab), or the tagged form "SHA256 (NAME) = CHECKSUM" (blanks or tabs, or
// none, around the '='); a leading backslash marks a name written with the
// escapes \\, \n and \r. A carriage return ending the line is dropped.
// Digits in either case.
ChecksumLine ParseChecksumLine(std::string_view line);

// The line sha256sum writes for `name` (newline included): the checksum,
// two blanks, the name; a name holding a backslash, newline or carriage
// return is escaped and the line starts with a backslash.
std::string FormatChecksumLine(std::string_view checksum, std::string_view name);

// `name` as a CD-ROM may present it under another convention: letters in
// upper case and a version ending ";1" or "-1" dropped ("02.tar;1",
// "02.TAR" and "02.tar" all give "02.TAR").
std::string PresentedName(std::string_view name);

// The checksums of one list, looked up by the name of a file on the medium.
class ChecksumList {
 public:
  struct Lookup {
    enum class Result {
      kNotNamed,     // no line names the file
      kNamed,        // `checksum` is the file's
      kConflicting,  // lines naming the file give different checksums
    };
    Result result = Result::kNotNamed;
    std::string checksum;
    std::size_t line = 0;  // the first line naming it (1-based), when named
  };

  struct Named {
    std::string name;
    std::string presented;  // PresentedName(name)
    std::string checksum;
    std::size_t line;
  };

  void Add(const ChecksumLine& line, std::size_t line_number);
  // The lines naming `file_name` exactly; when there are none, the lines
  // whose name is presented alike (PresentedName), so that a medium shown
  // with or without version numbers, or in the other case, is still
  // checked.
  Lookup Find(std::string_view file_name) const;
  // The lines naming the file `file_name` of the medium directory under any
  // name that sha256sum -c, run there, takes for it: the name itself after
  // leading "./" components; the name presented alike (as Find) when the
  // line names no directory; and any other name (with a directory part, or
  // absolute) for which `same_file` says it reaches the same file.
  Lookup FindFile(std::string_view file_name,
                  const std::function<bool(const std::string&)>& same_file) const;
  bool empty() const { return lines_.empty(); }
  // Every checksum line, in file order.
  const std::vector<Named>& lines() const { return lines_; }

 private:
  std::vector<Named> lines_;  // a few dozen: looked through, not indexed
};

// A checksum list read from a file.
struct LoadedChecksumList {
  // As the file was read (absent, unreadable or read).
  using Status = SmallFile::Status;
  Status status = Status::kAbsent;
  int error = 0;  // errno, when unreadable
  ChecksumList list;
  std::vector<std::size_t> malformed_lines;  // 1-based, in order
};

// The largest checksum list read: far beyond the few lines of any medium,
// so that the list's size never sets the memory of a run.
inline constexpr std::size_t kChecksumListLimit = 16u << 20;

// The list that `text` holds, read line by line (status kRead).
LoadedChecksumList ParseChecksumList(std::string_view text);

// Reads the checksum list at `path`. A file that is not a regular file (a
// directory, a FIFO: nothing blocks) is unreadable, with EISDIR or EINVAL;
// so is a symbolic link that leads nowhere (ENOENT) and a list longer than
// kChecksumListLimit (EFBIG).
LoadedChecksumList LoadChecksumList(const std::string& path);

}  // namespace installer
