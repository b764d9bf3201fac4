#pragma once
// Reads a tar stream as /bin/tar (GNU tar) does, in pieces of any size:
// ustar, GNU (long names and links) and pax (per-member records) headers.
// Whatever two readers could take two ways is refused: pax records not in
// their one canonical form, more than one extended header of a kind before
// a member, sparse members, numeric fields holding more than octal digits
// and their terminators, and devices. Each member is announced with all its header blocks,
// extended ones included, then its data, so that a reader can pass a member
// on whole or leave it out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace installer {

// One member of an archive, as its headers describe it.
struct TarMember {
  std::string name;        // as stored: a long name or pax path where given
  std::string link;        // link target, for a link
  char type = '0';         // the typeflag: '0' file, '1' hard link, '2' symlink, '5' directory…
  std::uint64_t size = 0;  // bytes of data that follow in the archive
  bool operator==(const TarMember&) const = default;
};

// What a parser hands on while it reads.
class TarListener {
 public:
  virtual ~TarListener() = default;
  // A member's header blocks, every extended header before it included,
  // exactly as they stand in the archive. The member is the listener's to
  // keep.
  virtual void OnMember(TarMember&& member, std::string_view headers) = 0;
  // A piece of the data of the member announced last (padding to whole
  // blocks included).
  virtual void OnData(std::string_view data) = 0;
  // A pax global header: it applies to every later member.
  virtual void OnGlobal(std::string_view headers) = 0;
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
  // Why the stream is no archive /bin/tar would read alike; empty while
  // none.
  const std::string& error() const { return error_; }
  // Members read so far.
  std::size_t members() const { return members_; }

 private:
  enum class State { kHeader, kExtended, kData, kDone };
  void Header();
  void Fail(std::string why);

  TarListener& listener_;
  State state_ = State::kHeader;
  std::string block_;              // the block being gathered
  std::string_view current_;       // the whole block being read
  std::string headers_;            // the current member's header blocks so far
  std::size_t extended_size_ = 0;  // data bytes of the extended header being read
  std::uint64_t remaining_ = 0;    // bytes left of the data or extended data
  char extended_type_ = 0;
  std::string long_name_, long_link_;
  std::string pax_path_, pax_link_;
  bool has_pax_path_ = false, has_pax_link_ = false, has_pax_size_ = false;
  std::uint64_t pax_size_ = 0;
  // Extended headers of each kind before the current member.
  int long_names_ = 0, long_links_ = 0, paxes_ = 0, globals_ = 0;
  bool ended_ = false;
  std::string error_;
  std::size_t members_ = 0;
};

}  // namespace installer
