#pragma once
// Reads a tar stream in pieces of any size: ustar, GNU (long names and
// links, base-256 numbers) and pax (per-member records) headers, into what
// each member is. Whatever the mainstream readers (GNU tar, libarchive,
// Python's tarfile) take in different ways is refused, naming the member
// and the field and saying what the archive's maker should change: pax
// records not in their one canonical form, more than one extended header
// of a kind before a member, a link, directory or FIFO header that claims
// data, numeric fields they read differently, times before 1970 with a
// fraction of a second, extended attributes given twice with different
// values, sparse members and devices. Each member is announced once its
// headers are read, then its data; the member's headers themselves are
// never passed on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace installer {

// A time as tar stores it: seconds since 1970 (negative before) and
// nanoseconds, never negative.
struct TarTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  bool operator==(const TarTime&) const = default;
};

// One member of an archive, as its headers describe it.
struct TarMember {
  std::string name;        // as stored: a long name or pax path where given
  std::string link;        // link target, for a link
  char type = '0';         // the typeflag: '0' file, '1' hard link, '2' symlink, '5' directory…
  std::uint64_t size = 0;  // bytes of data that follow in the archive
  std::uint32_t mode = 0;  // permission bits (07777)
  std::uint64_t uid = 0, gid = 0;
  std::string uname, gname;
  TarTime mtime;
  // Extended attributes and ACLs, as pax records that GNU tar reads
  // ("SCHILY.xattr.NAME", "SCHILY.acl.access", ...) with their values,
  // sorted by key.
  std::vector<std::pair<std::string, std::string>> attributes;
  bool operator==(const TarMember&) const = default;
};

// What a parser hands on while it reads.
class TarListener {
 public:
  virtual ~TarListener() = default;
  // A member, once all its headers are read. The member is the listener's
  // to keep.
  virtual void OnMember(TarMember&& member) = 0;
  // A piece of the data of the member announced last (padding to whole
  // blocks included).
  virtual void OnData(std::string_view data) = 0;
};

class TarParser {
 public:
  explicit TarParser(TarListener& listener) : listener_(listener) {}

  // Reads the next piece of the stream. Returns false once the archive
  // ended (a zero block) or failed (error() tells why); everything from
  // then on is ignored.
  bool Feed(std::string_view bytes);
  // True when the archive ended properly: at a zero block, or at the end
  // of the stream between two members, as /bin/tar takes it.
  bool Finish();

  // Passes over the rest of the current member's data without reading it:
  // the number of bytes the caller leaves out of the stream (0 when no data
  // is pending).
  std::uint64_t SkipData();

  bool ended() const { return ended_; }
  // Why the stream is no archive every reader reads alike, naming the
  // member and the field, and what to change; empty while none.
  const std::string& error() const { return error_; }
  // Members read so far.
  std::size_t members() const { return members_; }

 private:
  enum class State { kHeader, kExtended, kData, kDone };
  void Header();
  void Extended();
  void Pax(std::string_view text);
  void Global(std::string_view text);
  void Fail(std::string why);
  // Fails naming the member whose headers are being read, once its name is
  // known: a fault in an extended header is told with the member it
  // belongs to.
  void FailMember(std::string why);
  void Reset();

  TarListener& listener_;
  State state_ = State::kHeader;
  std::string block_;                // the block being gathered
  std::string_view current_;         // the whole block being read
  std::string extended_;             // the data of the extended header being read
  std::size_t extended_size_ = 0;    // its size without padding
  std::uint64_t remaining_ = 0;      // bytes left of the data or extended data
  std::uint64_t offset_ = 0;         // of the next byte of the stream
  std::uint64_t header_offset_ = 0;  // where the current member's headers begin
  bool in_member_ = false;           // an extended header of a member was read
  char extended_type_ = 0;
  std::string long_name_, long_link_;
  std::string pax_path_, pax_link_, pax_uname_, pax_gname_;
  bool has_pax_path_ = false, has_pax_link_ = false, has_pax_size_ = false;
  bool has_pax_uid_ = false, has_pax_gid_ = false, has_pax_mtime_ = false;
  bool has_pax_uname_ = false, has_pax_gname_ = false;
  std::uint64_t pax_size_ = 0, pax_uid_ = 0, pax_gid_ = 0;
  TarTime pax_mtime_;
  std::vector<std::pair<std::string, std::string>> attributes_;
  bool sparse_ = false;
  std::string sparse_name_;
  // A fault of an extended header, told once the member is named.
  std::string pending_;
  // Extended headers of each kind before the current member.
  int long_names_ = 0, long_links_ = 0, paxes_ = 0;
  bool ended_ = false;
  std::string error_;
  std::size_t members_ = 0;
};

}  // namespace installer
