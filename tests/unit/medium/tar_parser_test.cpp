/*
 * Checks the tar reader against archives that /bin/tar writes, against headers built by hand byte
 * by byte, and against mutated archives. An archive is fed to the parser in pieces, and a
 * recording listener collects the members and the stream passed on, which can then be parsed again
 * or given to /bin/tar. The helpers below build single blocks, pax records and numeric fields with
 * right checksums, so that a case differs from a valid archive only in what it is about. Two
 * things are held to throughout: what the reader accepts means the same to /bin/tar, and what
 * readers take differently is refused with a message that says why.
 */
#include "medium/tar_parser.h"
#include "medium/tar_headers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "medium/member_path.h"
#include "support/scratch.h"
#include "support/tar_builder.h"
#include "system/command_runner.h"
#include "system/shell_quote.h"

namespace installer {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;

// Rebuilds an archive out of the parser's calls: headers are written anew from the member, while
// data is appended as it arrives. The result has no end blocks.
struct Recorder : TarListener {
  void OnMember(TarMember&& member) override {
    // Has to come before the move in the next line, which leaves the member without its strings.
    stream.append(CanonicalHeaders(member));
    members.push_back(std::move(member));
  }
  void OnData(std::string_view data) override { stream.append(data); }
  std::vector<TarMember> members;
  std::string stream;  // everything passed on
};

struct Parsed {
  Recorder recorder;
  // What Finish returned: true only for an archive that was read to a proper end without a
  // refusal.
  bool whole = false;
  std::string error;
};

// Parses `bytes` fed in pieces of `piece` bytes.
Parsed Parse(std::string_view bytes, std::size_t piece) {
  Parsed parsed;
  // The parser reports into the recorder inside the result, so that object has to outlive it, and
  // it does: the parser is last used before the return.
  TarParser parser(parsed.recorder);
  // Feed returns false once the archive is refused, and nothing more is fed then. substr shortens
  // the last piece by itself. Finish is still called afterwards, as it also finds what is wrong
  // only at the end, such as cut-off data.
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    if (!parser.Feed(bytes.substr(at, piece))) break;
  parsed.whole = parser.Finish();
  parsed.error = parser.error();
  return parsed;
}

// Runs the command through the shell and records a failure with its text if the exit status is not
// 0. The test goes on after that, so what it checks next may fail as well.
std::string Shell(const std::string& command) {
  PosixCommandRunner runner;
  EXPECT_EQ(runner.RunShell(command), 0) << command;
  return command;
}

// What /bin/tar lists of the archive at `path`: one name per line.
std::vector<std::string> TarListing(const std::string& path, const ScratchDir& scratch) {
  // The literal quoting style keeps tar from escaping odd characters, which would make the names
  // differ from those the parser gives.
  Shell("/bin/tar tf " + ShellQuote(path) + " --quoting-style=literal > " +
        ShellQuote(scratch / "listing"));
  std::vector<std::string> names;
  const std::string text = ReadFile(scratch / "listing");
  // tar ends each name with a newline, so the search succeeds on each turn and end + 1 is the
  // start of the next name or the end of the text.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    names.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// A tree with what the formats store differently: a name too long for the
// ustar name field, a longer one, a link target over 100 characters, a hard
// link, a sparse file, odd characters.
void MakeTree(const ScratchDir& scratch) {
  // The full path of the file below has 5 + 60 + 1 + 60 + 26 = 152 characters, more than the 100
  // of the name field. It has slashes where a format with a prefix field can split it.
  const std::string deep = "tree/" + std::string(60, 'd') + "/" + std::string(60, 'e');
  scratch.Write(deep + "/file-with-a-long-name.txt", "long");
  // A single component of 180 characters cannot be split at a slash to fit the 100 of the name
  // field, so each format needs its extension for it.
  scratch.Write("tree/" + std::string(180, 'n'), "longer");
  scratch.Write("tree/odd -*?[]\\'\"$name", "odd");
  // 3000 bytes fill five blocks and 440 bytes of a sixth, so the padding after the data is covered
  // too.
  scratch.Write("tree/plain", std::string(3000, 'p'));
  ASSERT_EQ(symlink(std::string(150, 't').c_str(), (scratch / "tree/long-link").c_str()), 0);
  ASSERT_EQ(link((scratch / "tree/plain").c_str(), (scratch / "tree/hard").c_str()), 0);
  // One byte at offset 3000000 of a file of 5 MiB leaves holes on both sides of it. Without
  // conv=notrunc dd would cut the file off behind that byte.
  Shell("truncate -s 5M " + ShellQuote(scratch / "tree/sparse") + " && printf x | dd of=" +
        ShellQuote(scratch / "tree/sparse") + " bs=1 seek=3000000 conv=notrunc 2>/dev/null");
}

// Every format /bin/tar writes reads as /bin/tar reads it, in pieces of any
// size; passing on every member gives an archive /bin/tar reads alike.
// Sparse files, which only GNU tar reads, are refused in every format.
TEST(TarParserTest, ReadsEveryFormatAsTarDoes) {
  ScratchDir scratch;
  MakeTree(scratch);
  for (const std::string format : {"gnu", "oldgnu", "pax", "posix"}) {
    for (const std::string sparse : {"", "--sparse"}) {
      SCOPED_TRACE(format + " " + sparse);
      const std::string archive = scratch / ("a-" + format + sparse + ".tar");
      // tar runs inside the scratch directory and is given "tree", so the member names are
      // relative and the same in each format.
      Shell("cd " + ShellQuote(scratch.path()) + " && /bin/tar cf " + ShellQuote(archive) +
            " --format=" + format + " " + sparse + " tree");
      const std::string bytes = ReadFile(archive);
      // With --sparse the file with holes is stored in a form that has to be refused, so there is
      // no listing to compare and the rest of the loop is skipped.
      if (!sparse.empty()) {
        const Parsed parsed = Parse(bytes, 4096);
        EXPECT_FALSE(parsed.whole);
        EXPECT_NE(parsed.error.find("member 'tree/sparse' is a sparse file"), std::string::npos)
            << parsed.error;
        continue;
      }
      const std::vector<std::string> listed = TarListing(archive, scratch);
      // 1 MiB holds many members at once, 512 hands over exact blocks, and 77 does not divide 512,
      // so headers and data are split at ever changing places.
      for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{512}, std::size_t{77}}) {
        const Parsed parsed = Parse(bytes, piece);
        EXPECT_TRUE(parsed.whole) << parsed.error;
        std::vector<std::string> names;
        for (const TarMember& member : parsed.recorder.members) names.push_back(member.name);
        EXPECT_EQ(names, listed);
        // The recorded stream is parsed a second time: the rewritten headers have to give equal
        // members, and not just equal names.
        const Parsed again = Parse(parsed.recorder.stream, 512);
        EXPECT_EQ(again.recorder.members, parsed.recorder.members);
        // The stream passed on, with an end, reads under /bin/tar alike.
        scratch.Write("forwarded.tar", parsed.recorder.stream + std::string(1024, '\0'));
        EXPECT_EQ(TarListing(scratch / "forwarded.tar", scratch), listed);
      }
      const Parsed parsed = Parse(bytes, 4096);
      // The order in which tar walks the directory is not fixed, so either name of the linked pair
      // may be stored with the data. The count makes sure that exactly one of them came as a link.
      int hard_links = 0;
      for (const TarMember& member : parsed.recorder.members) {
        if (member.name == "tree/long-link") {
          EXPECT_EQ(member.link, std::string(150, 't'));
        }
        // Whichever of the two names comes second is the hard link: no data.
        if (member.type == '1') {
          ++hard_links;
          EXPECT_EQ(member.size, 0u);
          EXPECT_TRUE(member.link == "tree/plain" || member.link == "tree/hard") << member.link;
        }
      }
      EXPECT_EQ(hard_links, 1);
    }
  }
}

// A block of a ustar header with the given fields and a right checksum.
std::string Header(const std::string& name, char type, const std::string& size_field,
                   const std::string& magic = std::string("ustar\0"
                                                          "00",
                                                          8)) {
  // Offsets are those of ustar: name 0, mode 100, size 124, checksum 148, type 156, magic 257.
  // Fields that are not set stay NUL. The default magic is written as two literals because "\000"
  // in one would be read as a single octal escape.
  std::string block(512, '\0');
  block.replace(0, name.size(), name);
  block.replace(100, 7, "0000644");
  block.replace(124, size_field.size(), size_field);
  block[156] = type;
  block.replace(257, magic.size(), magic);
  // The checksum is defined with its own field read as eight blanks, so they have to be in place
  // before the sum is taken.
  block.replace(148, 8, "        ");
  unsigned sum = 0;
  // Summed as unsigned bytes. The largest possible sum is 512 * 255 = 130560, octal 377000, so six
  // digits are enough.
  for (unsigned char c : block) sum += c;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06o", sum);
  // Writes six digits and a NUL over seven of the eight blanks; the last blank stays, which is the
  // usual form of this field.
  block.replace(148, 7, std::string(digits, 6) + '\0');
  return block;
}

// Makes an extended header block and its data. Type 'x' applies to the next member and 'g' to the
// members after it.
std::string Pax(const std::string& records, char type = 'x') {
  std::string size(11, '0');
  // The size field counts the records alone, without the padding added below: 20 bytes of records
  // give 00000000024.
  const std::string octal = [&] {
    char text[16];
    std::snprintf(text, sizeof text, "%011zo", records.size());
    return std::string(text);
  }();
  std::string data = records;
  // Rounds up to whole blocks: 20 bytes become 512, 512 stay 512, and an empty text adds no block
  // at all.
  data.resize((records.size() + 511) / 512 * 512, '\0');
  return Header("PaxHeader", type, octal) + data;
}

// The length in front of a record counts itself, so it is raised until it fits. For path=x the
// rest has 8 bytes and 9 fits at once. For path=xy the rest has 9, 10 is tried first, but two
// digits make 11, and 11 then holds.
std::string Record(const std::string& key, const std::string& value) {
  std::string body = " " + key + "=" + value + "\n";
  std::size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return std::to_string(length) + body;
}

// The names of the members read.
std::vector<std::string> Names(const Parsed& parsed) {
  std::vector<std::string> names;
  for (const TarMember& member : parsed.recorder.members) names.push_back(member.name);
  return names;
}

// A numeric field in base-256 holding `value`.
std::string Base256(std::int64_t value, std::size_t width = 12) {
  // The value goes in from the last byte backwards and byte 0 is kept for the marker. 512 ends in
  // the bytes 02 00 after 0x80, and -86400 ends in FE AE 80 after a run of FF.
  std::string field(width, '\0');
  auto bits = static_cast<std::uint64_t>(value);
  for (std::size_t i = width; i-- > 1;) {
    field[i] = static_cast<char>(bits & 0xff);
    // A field of 12 has 11 bytes for the value, more than the 8 of the integer. Shifting ones in
    // from above for a negative value keeps the sign going through the remaining bytes.
    bits = value < 0 ? bits >> 8 | std::uint64_t{0xff} << 56 : bits >> 8;
  }
  field[0] = value < 0 ? '\xff' : '\x80';
  return field;
}

// `block` with the field at `offset` set to `bytes`, its checksum right.
std::string WithField(std::string block, std::size_t offset, const std::string& bytes) {
  // Replaces exactly as many bytes as are given, so the block keeps its 512 bytes and a shorter
  // value leaves the rest of the field as it was.
  block.replace(offset, bytes.size(), bytes);
  // The sum is taken anew after each change. Calls can therefore be chained, and a refusal cannot
  // be due to a stale checksum.
  block.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : block) sum += c;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06o", sum);
  block.replace(148, 7, std::string(digits, 6) + '\0');
  return block;
}

// An empty regular file whose time field, at offset 136, holds the given raw bytes.
std::string TimedHeader(const std::string& name, const std::string& mtime) {
  return WithField(Header(name, '0', "00000000000"), 136, mtime);
}

// Forms every mainstream reader (GNU tar, libarchive, Python's tarfile)
// takes one way are read, to the values they all read.
TEST(TarParserTest, ReadsWhatEveryReaderTakesAlike) {
  // Two blocks of zeros, the regular end of an archive.
  const std::string end(1024, '\0');
  // One full block, which matches a size of 512, or 1000 in octal.
  const std::string data(512, 'x');
  struct Case {
    std::string what;
    std::string archive;
    std::vector<std::string> names;
    TarTime mtime;  // of the last member
  };
  // Eleven octal digits reach 8589934591 seconds, in the year 2242, so 1 << 36 needs base 256. In
  // the case of a pax size the header itself says 0: if the record did not win, the data block
  // would be taken for a header and the parse would fail.
  const std::vector<Case> cases = {
      {"a size in base 256", Header("big", '0', Base256(512)) + data + end, {"big"}, {0, 0}},
      {"a time before 1970 in base 256 (GNU tar, bsdtar, Python)",
       TimedHeader("old", Base256(-86400)) + end,
       {"old"},
       {-86400, 0}},
      {"a time after 2242 in base 256",
       TimedHeader("late", Base256(std::uint64_t{1} << 36)) + end,
       {"late"},
       {std::int64_t{1} << 36, 0}},
      {"a pax path, link and size",
       Pax(Record("path", "new\nname") + Record("linkpath", "target") + Record("size", "512")) +
           Header("short", '0', "00000000000") + data + end,
       {"new\nname"},
       {0, 0}},
      {"times as GNU tar writes them",
       Pax(Record("mtime", "1700000000.123456789") + Record("atime", "1700000000.5") +
           Record("ctime", "1700000000.0")) +
           Header("fraction", '0', "00000000000") + end,
       {"fraction"},
       {1700000000, 123456789}},
      {"a whole time before 1970 as Python writes it",
       Pax(Record("mtime", "-86400")) + Header("before", '0', "00000000000") + end,
       {"before"},
       {-86400, 0}},
      {"a whole time before 1970 with a zero fraction",
       Pax(Record("mtime", "-1.0")) + Header("before", '0', "00000000000") + end,
       {"before"},
       {-1, 0}},
      {"a harmless global header (git archive's commit)",
       Pax(Record("comment", "0123abcd"), 'g') + Header("a", '0', "00000000000") + end,
       {"a"},
       {0, 0}},
      {"keywords no reader applies",
       Pax(Record("LIBARCHIVE.creationtime", "5") + Record("SCHILY.dev", "2049") +
           Record("hdrcharset", "BINARY")) +
           Header("a", '0', "00000000000") + end,
       {"a"},
       {0, 0}},
      {"an end without zero blocks", Header("a", '0', "00000000000"), {"a"}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All at once and byte by byte: the second splits each field and record over several calls,
    // and the result must not depend on that.
    for (const std::size_t piece : {std::size_t{100000}, std::size_t{1}}) {
      const Parsed parsed = Parse(c.archive, piece);
      EXPECT_EQ(parsed.error, "");
      EXPECT_TRUE(parsed.whole);
      EXPECT_EQ(Names(parsed), c.names);
      // The expectations above do not stop the test, and back() on an empty list would be
      // undefined.
      if (!parsed.recorder.members.empty()) {
        EXPECT_EQ(parsed.recorder.members.back().mtime, c.mtime);
      }
    }
  }
}

// A member's owner, mode and time come from its header, or the pax
// records that replace them; extended attributes from either tool's
// records, once.
TEST(TarParserTest, ReadsOwnerModeTimeAndAttributes) {
  // Each WithField call changes one field of this block, which serves both halves of the test:
  // alone, and behind a pax header that overrides it.
  std::string block = Header("f", '0', "00000000000");
  // The length 8 is given because the text ends in a NUL that belongs to the field; without it the
  // string would stop before that NUL.
  block = WithField(block, 100, std::string("0104755\0", 8));
  block = WithField(block, 108, std::string("0001750\0", 8));
  block = WithField(block, 116, std::string("0001751\0", 8));
  block = WithField(block, 265, "alice");
  block = WithField(block, 297, "staff");
  const std::string end(1024, '\0');
  {
    const Parsed parsed = Parse(block + end, 512);
    ASSERT_EQ(parsed.recorder.members.size(), 1u) << parsed.error;
    const TarMember& member = parsed.recorder.members[0];
    // The field holds 0104755; the bits above 07777 are dropped, while the set-user-ID bit in
    // 04755 is kept.
    EXPECT_EQ(member.mode, 04755u);
    EXPECT_EQ(member.uid, 01750u);
    EXPECT_EQ(member.gid, 01751u);
    EXPECT_EQ(member.uname, "alice");
    EXPECT_EQ(member.gname, "staff");
  }
  // 4000000000 does not fit the seven octal digits of the header, which end at 2097151. The empty
  // gname record has to clear "staff", not leave it standing. The two user.note records hold the
  // same bytes, one of them in base64, so they give one attribute.
  const Parsed parsed =
      Parse(Pax(Record("uid", "4000000000") + Record("gid", "7") + Record("uname", "bob") +
                Record("gname", "") + Record("SCHILY.xattr.user.note", std::string("a\0b", 3)) +
                Record("LIBARCHIVE.xattr.user.note", "YQBi") +
                Record("LIBARCHIVE.xattr.security%2Ecapability", "AQIDBA==") +
                Record("SCHILY.acl.access", "user::rwx,group::r-x,other::r-x")) +
                block + end,
            512);
  ASSERT_EQ(parsed.recorder.members.size(), 1u) << parsed.error;
  const TarMember& member = parsed.recorder.members[0];
  EXPECT_EQ(member.uid, 4000000000u);
  EXPECT_EQ(member.gid, 7u);
  EXPECT_EQ(member.uname, "bob");
  EXPECT_EQ(member.gname, "");
  // Sorted by key and not in the order of the records. The name from the LIBARCHIVE record has its
  // %2E turned into a dot and its value decoded, and it is stored under the SCHILY key.
  const std::vector<std::pair<std::string, std::string>> attributes = {
      {"SCHILY.acl.access", "user::rwx,group::r-x,other::r-x"},
      {"SCHILY.xattr.security.capability", "\x01\x02\x03\x04"},
      {"SCHILY.xattr.user.note", std::string("a\0b", 3)}};
  EXPECT_EQ(member.attributes, attributes);
}

// Whatever mainstream readers take in different ways is refused, naming
// the member and the field and saying what the archive's maker should do.
TEST(TarParserTest, RefusesHeadersThatReadTwoWays) {
  const std::string end(1024, '\0');
  const std::string file = Header("plain", '0', "00000000000");
  const std::string data(512, 'x');
  // The advice that many of the messages end with; a case includes it where it should appear.
  const std::string rebuild = "rebuild the archive with GNU tar, bsdtar or Python's tarfile";
  struct Case {
    std::string what;
    std::string archive;
    std::vector<std::string> says;  // each a part of the error
  };
  const std::string canonical = "is not in the one form";
  const std::string time_form = "is not decimal seconds";
  // A case usually names the member, then the field or record, then the reason, and each is looked
  // for separately. Where a pax header gives the path, that name is expected in the message:
  // 'lnk/evil' and not 'plain' for the second of two headers in a row. The record with two blanks
  // is exactly 18 bytes long as it says, so only its form is at issue. A refused global header is
  // reported with the member that follows it.
  const std::vector<Case> cases = {
      // A link that claims data: one reader skips it, another takes it for
      // the next header.
      {"a symbolic link with a size",
       Header("ln", '2', "00000001000") + data + end,
       {"member 'ln' is a symbolic link", "size field claims 512 bytes", rebuild}},
      {"a hard link with a size",
       file + Header("hard", '1', "00000001000") + data + end,
       {"member 'hard' is a hard link", "size field", rebuild}},
      {"a directory with a size",
       Header("d/", '5', "00000001000") + data + end,
       {"member 'd/' is a directory", "size field"}},
      {"a FIFO with a size",
       Header("p", '6', "00000001000") + data + end,
       {"member 'p' is a FIFO", "size field"}},
      {"a symbolic link with a pax size",
       Pax(Record("size", "512")) + Header("ln", '2', "00000000000") + data + end,
       {"member 'ln' is a symbolic link", "pax size record claims 512"}},
      {"a damaged header",
       [&] {
         // Changed after the checksum was made, so the block now sums to one more than its field
         // says. The name cannot be relied on then, so the message gives the byte offset of the
         // header first.
         std::string h = Header("a", '0', "00000000000");
         h[0] = 'b';
         return h + end;
       }(),
       {"header at byte 0 ('b')", "checksum field", "copy it again"}},
      {"two blanks after a record's length",
       Pax("18  path=lnk/evil\n") + file + end,
       {"member 'plain'", "pax record '18  path=lnk/evil\\n'", canonical, rebuild}},
      {"a length with a leading zero",
       Pax("019 path=lnk/evil\n") + file + end,
       {"member 'plain'", canonical}},
      {"a key twice",
       Pax(Record("path", "a") + Record("path", "b")) + file + end,
       {"member 'a'", "pax keyword 'path' given twice"}},
      {"a record without '='", Pax("9 pathx\n") + file + end, {"member 'plain'", canonical}},
      {"two extended headers in a row",
       Pax(Record("path", "first")) + Pax(Record("path", "lnk/evil")) + file + end,
       {"member 'lnk/evil'", "more than one pax extended header"}},
      {"a pax header beside a GNU long name",
       Header("././@LongLink", 'L', "00000000011") + std::string("lnk/evil\0\0\0", 11) +
           std::string(501, '\0') + Pax(Record("path", "x")) + file + end,
       {"member 'x'", "both a pax extended header and a GNU long name"}},
      {"a GNU key that is no sparse file",
       Pax(Record("GNU.volume.label", "x")) + file + end,
       {"member 'plain'", "pax GNU.volume.label record", "GNU tar extension"}},
      {"a pax path cut by a NUL",
       Pax(Record("path", std::string("a\0b", 3))) + file + end,
       {"member 'plain'", "pax path record is empty or holds a NUL"}},
      {"an empty pax path",
       Pax(Record("path", "")) + file + end,
       {"member 'plain'", "pax path record"}},
      {"a GNU long name not ended within its size",
       Header("././@LongLink", 'L', "00000000003") + "abc" + std::string(509, '\0') + file + end,
       {"member 'plain'", "GNU long name is not ended"}},
      {"an empty GNU long name",
       Header("././@LongLink", 'L', "00000000001") + std::string(512, '\0') + file + end,
       {"member 'plain'", "GNU long name is empty"}},
      {"a size field that starts with a NUL",
       Header("a", '0', std::string(1, '\0') + "0000001000") + data + end,
       {"member 'a'", "size field '\\x000000001000\\x00'", "octal digits", rebuild}},
      {"a size field with leading blanks",
       Header("a", '0', "      1000 ") + data + end,
       {"member 'a'", "size field '      1000 \\x00'"}},
      {"a base-256 first byte other readers take otherwise",
       Header("a", '0', std::string("\x81\0\0\0\0\0\0\0\0\0\x02\x00", 12)) + data + end,
       {"member 'a'", "size field"}},
      {"a negative size",
       Header("a", '0', Base256(-512)) + end,
       {"member 'a'", "size field", "is negative"}},
      {"a mode in base 256",
       WithField(Header("a", '0', "00000000000"), 100, Base256(0644, 8)) + end,
       {"member 'a'", "mode field", "base-256"}},
      {"a sparse member with ustar magic",
       Header("s", 'S', "00000000000") + end,
       {"member 's' is a sparse file", "without --sparse (GNU tar)", "--no-read-sparse (bsdtar)"}},
      {"a sparse member in pax form",
       Pax(Record("GNU.sparse.major", "1") + Record("GNU.sparse.minor", "0") +
           Record("GNU.sparse.name", "real/name") + Record("GNU.sparse.realsize", "5000")) +
           Header("./GNUSparseFile.0/name", '0', "00000001000") + data + end,
       {"member 'real/name' is a sparse file", "--sparse"}},
      {"a character device",
       Header("tty", '3', "00000000000") + end,
       {"member 'tty' is a character device", "leave it out of the archive"}},
      {"a block device",
       Header("disk", '4', "00000000000") + end,
       {"member 'disk' is a block device"}},
      {"a type no writer uses",
       Header("odd", 'Q', "00000000000") + end,
       {"member 'odd'", "type field 'Q'"}},
      {"a multi-volume continuation",
       Header("m", 'M', "00000000000") + end,
       {"member 'm'", "type field 'M'"}},
      {"a file named as a directory",
       Header("d/", '0', "00000000000") + end,
       {"member 'd/'", "name ends in '/'"}},
      {"a global header that renames every member",
       Pax(Record("path", "everything"), 'g') + Header("a", '0', "00000000000") + end,
       {"member 'a'", "pax global header", "keyword 'path'"}},
      {"a global time, which libarchive ignores",
       Pax(Record("mtime", "0"), 'g') + Header("a", '0', "00000000000") + end,
       {"member 'a'", "keyword 'mtime'", "libarchive ignores"}},
      {"a global header before the end",
       Pax(Record("uname", "x"), 'g') + end,
       {"extended header at byte 0", "keyword 'uname'"}},
      {"two blanks in a global header",
       Pax("20  comment=hello\n", 'g') + file + end,
       {"member 'plain'", "pax global header", canonical}},
      {"different xattr values from the two tools",
       Pax(Record("SCHILY.xattr.user.a", "one") + Record("LIBARCHIVE.xattr.user.a", "dHdv")) +
           file + end,
       {"member 'plain'", "SCHILY.xattr.user.a and LIBARCHIVE.xattr.user.a", "different values"}},
      {"an xattr value that is no base64",
       Pax(Record("LIBARCHIVE.xattr.user.a", "!!")) + file + end,
       {"member 'plain'", "pax LIBARCHIVE.xattr.user.a record", "base64"}},
      {"truncated data",
       Header("a", '0', "00000001000") + "abc",
       {"ends inside the data of its last member"}},
      {"an extended header and then the end",
       Pax(Record("path", "x")) + end,
       {"extended header at byte 0 is followed by no member"}},
      // Times: GNU tar passes over digits after the ninth and what
      // follows the number, and reads a negative fraction otherwise than
      // other readers; the rest it refuses.
      {"a time before 1970 with a fraction",
       Pax(Record("mtime", "-1.5")) + file + end,
       {"member 'plain'", "pax mtime record '-1.5' is before 1970 with a fraction",
        "whole seconds"}},
      {"a time with ten digits after the point",
       Pax(Record("mtime", "1.1234567891")) + file + end,
       {"member 'plain'", "pax mtime record '1.1234567891'", time_form}},
      {"a time with a sign", Pax(Record("mtime", "+1")) + file + end, {time_form}},
      {"a time with a point and no digits", Pax(Record("mtime", "1.")) + file + end, {time_form}},
      {"a time with a point and no seconds", Pax(Record("mtime", ".5")) + file + end, {time_form}},
      {"a time with letters after it", Pax(Record("mtime", "5abc")) + file + end, {time_form}},
      {"a time with an exponent", Pax(Record("mtime", "1e9")) + file + end, {time_form}},
      {"a time after a blank", Pax(Record("mtime", " 1")) + file + end, {time_form}},
      {"an empty time", Pax(Record("mtime", "")) + file + end, {time_form}},
      {"a time beyond 64 bits",
       Pax(Record("mtime", "18446744073709551616")) + file + end,
       {time_form}},
      {"an access time that is no number",
       Pax(Record("atime", "now")) + file + end,
       {"pax atime record 'now'"}},
      {"a change time with a second point",
       Pax(Record("ctime", "1.2.3")) + file + end,
       {"pax ctime record"}},
      {"a global time with a comma",
       Pax(Record("atime", "1,5"), 'g') + file + end,
       {"member 'plain'", "pax global header: atime record"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t piece : {std::size_t{100000}, std::size_t{1}}) {
      // The refusal and its message have to be the same whether the archive comes at once or byte
      // by byte.
      const Parsed parsed = Parse(c.archive, piece);
      EXPECT_FALSE(parsed.whole);
      // Searching for parts leaves the rest of the wording free to change.
      for (const std::string& part : c.says)
        EXPECT_NE(parsed.error.find(part), std::string::npos)
            << parsed.error << "\nlacks: " << part;
    }
  }
}

// The headers the installer writes read as the member they were written
// from, and /bin/tar extracts them to the same names, kinds, times and
// link targets: long and non-ASCII names, long link targets, large ids,
// times before 1970 and with a fraction of a second.
TEST(TarParserTest, CanonicalHeadersReadAsTheSameMember) {
  const auto member = [](std::string name, char type, std::uint64_t size, TarTime mtime,
                         std::string link = "") {
    TarMember m;
    m.name = std::move(name);
    m.type = type;
    m.size = size;
    m.mtime = mtime;
    m.link = std::move(link);
    // Directories get 0755, symbolic links 0777 and all else 0644, as the modes usually are; a
    // member that needs another one is changed below.
    m.mode = type == '5' ? 0755 : type == '2' ? 0777 : 0644;
    m.uname = "root";
    m.gname = "root";
    return m;
  };
  // The order matters for extraction: the directory comes before what is in it, and dir/plain
  // before the hard link that refers to it. The byte \xff makes one name invalid as UTF-8, so
  // names have to pass through as plain bytes.
  std::vector<TarMember> members = {
      member("dir/", '5', 0, {1700000000, 0}),
      member("dir/plain", '0', 3, {1700000000, 0}),
      member("dir/" + std::string(150, 'n'), '0', 5, {1700000000, 123456789}),
      member("dir/caf\xc3\xa9 \xff", '0', 1, {-86400, 0}),
      member("dir/link", '2', 0, {1, 500000000}, std::string(200, 't')),
      member("dir/hard", '1', 0, {1700000000, 0}, "dir/plain"),
      member("dir/fifo", '6', 0, {1700000000, 0}),
  };
  // Both go past what the header fields hold: 3000000000 needs more than seven octal digits, and a
  // name of 40 characters is longer than the field of 32.
  members[1].uid = 3000000000;
  members[1].gid = 42;
  members[1].uname = std::string(40, 'u');
  members[1].mode = 04750;
  // A NUL inside the value shows that it is handled by its length.
  members[2].attributes = {{"SCHILY.xattr.user.note", std::string("a\0b", 3)}};
  std::string stream;
  for (const TarMember& m : members) {
    stream += CanonicalHeaders(m);
    std::string data(m.size, 'd');
    // The headers cover only the member itself; data and padding up to the next block are for the
    // caller to add. A size of 3 gives one block, a size of 0 none.
    data.resize((m.size + 511) / 512 * 512, '\0');
    stream += data;
  }
  stream += std::string(1024, '\0');
  const Parsed parsed = Parse(stream, 512);
  EXPECT_TRUE(parsed.whole) << parsed.error;
  // Compares complete members, including ids, times, link targets and attributes.
  EXPECT_EQ(parsed.recorder.members, members);

  ScratchDir scratch;
  scratch.Write("canonical.tar", stream);
  scratch.MakeDir("out");
  // Warnings are switched off and what is left of the error output is kept, so the file has to be
  // empty: tar must have no complaint about these headers.
  Shell("cd " + ShellQuote(scratch / "out") + " && LC_ALL=C /bin/tar xf " +
        ShellQuote(scratch / "canonical.tar") + " --warning=none 2>" + ShellQuote(scratch / "err"));
  EXPECT_EQ(ReadFile(scratch / "err"), "");
  for (const TarMember& m : members) {
    SCOPED_TRACE(m.name);
    // lstat, because the target of dir/link does not exist and stat would fail on it.
    struct stat status {};
    ASSERT_EQ(lstat((scratch / ("out/" + m.name)).c_str(), &status), 0);
    const char kind = S_ISDIR(status.st_mode)    ? '5'
                      : S_ISLNK(status.st_mode)  ? '2'
                      : S_ISFIFO(status.st_mode) ? '6'
                                                 : '0';
    // A hard link is an ordinary file once it is extracted, so type '1' is looked for as '0'.
    EXPECT_EQ(kind, m.type == '1' ? '0' : m.type);
    // Hard links are left out: their header says 0, while the file on disk has the 3 bytes of
    // dir/plain.
    if (m.type == '0') {
      EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), m.size);
    }
    // Holds for dir/ as well, although files are created in it after its own header, because tar
    // sets the times of directories at the end.
    if (m.type != '2' && m.type != '1') {
      EXPECT_EQ(status.st_mtim.tv_sec, m.mtime.seconds);
      EXPECT_EQ(status.st_mtim.tv_nsec, m.mtime.nanoseconds);
    }
    if (m.type == '2') {
      // readlink does not end its result with a NUL. The zeroed buffer and the size less one make
      // sure that there is one.
      char target[512] = {};
      ASSERT_GT(readlink((scratch / ("out/" + m.name)).c_str(), target, sizeof target - 1), 0);
      EXPECT_EQ(target, m.link);
    }
    // Only root can give files to another owner; for other users tar leaves them with the user who
    // runs it. Among the members only dir/plain has another uid than 0.
    if (geteuid() == 0 && m.type == '0' && m.uid != 0) {
      EXPECT_EQ(status.st_uid, m.uid) << "the uid as the number, the name unknown";
    }
  }
}

// Whatever the reader accepts, /bin/tar reads as the same members: mutated
// headers (fields changed, checksums made right again) that the reader
// takes are listed by /bin/tar under the same names. A fixed seed keeps
// the cases the same from run to run.
TEST(TarParserTest, WhatItAcceptsTarListsAlike) {
  using testing_support::TarBuilder;
  ScratchDir scratch;
  // Holds each way a name or link can be stored that the reader has to follow: plain, by pax
  // record, by GNU long name, as a link, and behind a global header. A change can then hit any of
  // them.
  const std::string seed =
      TarBuilder()
          .Directory("dir/")
          .File("dir/file", std::string(700, 'f'))
          .Pax(TarBuilder::Record("path", "dir/pax name") + TarBuilder::Record("mtime", "1.5"))
          .File("short", "pax")
          .Add(testing_support::Header("././@LongLink", 'L'), std::string(120, 'l') + '\0')
          .File("cut", "long")
          .Symlink("link", "dir/file")
          .Hardlink("hard", "dir/file")
          .Pax(TarBuilder::Record("comment", "all"), 'g')
          .File("last", "")
          .Bytes();
  // Must not be 0, as the shifts below would then give 0 for ever.
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  const auto next = [&] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  {
    // If the seed itself were refused, the loop would compare little or nothing, so the test stops
    // here in that case.
    const Parsed parsed = Parse(seed, 4096);
    ASSERT_TRUE(parsed.whole) << parsed.error;
  }
  int accepted = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = seed;
    // A few bytes of one header block changed, its checksum made right.
    const std::size_t blocks = bytes.size() / 512 - 2;
    // The last two blocks, the end of the archive, are left alone. The product is a byte offset,
    // and the block may hold data as well as a header.
    const std::size_t block = next() % blocks * 512;
    // One to three bytes are changed; a byte may be set to the value it already had.
    for (int n = 1 + static_cast<int>(next() % 3); n > 0; --n) {
      // Characters that have a meaning in headers: ends of fields, octal digits and the non-octal
      // 8, path characters, type flags and the newline of pax records.
      const char choices[] = {'\0', ' ', '0', '7', '8', '/', '.', 'x', '\n', '5', '2', '1', 'L'};
      bytes[block + next() % 512] = choices[next() % sizeof choices];
    }
    // Three rounds in four get a right checksum, so that the change reaches the checks behind it.
    // The others keep the old one and are usually refused for that if a header was hit.
    if (next() % 4 != 0) {
      unsigned sum = 0;
      // Counts the eight checksum bytes as blanks without changing them first, which gives the
      // same sum as blanking the field.
      for (std::size_t i = 0; i < 512; ++i)
        sum += i >= 148 && i < 156 ? ' ' : static_cast<unsigned char>(bytes[block + i]);
      char digits[8];
      std::snprintf(digits, sizeof digits, "%06o", sum);
      bytes.replace(block + 148, 8, std::string(digits, 6) + std::string("\0 ", 2));
    }
    const Parsed parsed = Parse(bytes, 4096);
    // A refusal is a valid answer to a changed archive; only what is accepted has to agree with
    // tar.
    if (!parsed.whole) continue;
    std::vector<std::string> names;
    bool comparable = true;
    for (const TarMember& member : parsed.recorder.members) {
      // A newline in a name would break the listing of one name per line. Members without a usable
      // install path and those of type 'V' are left out of the comparison too, and one such member
      // drops the whole round.
      comparable = comparable && member.name.find('\n') == std::string::npos &&
                   InstallPath(member.name).value_or("") != "" && member.type != 'V';
      names.push_back(member.name);
    }
    if (!comparable) continue;
    ++accepted;
    scratch.Write("mutated.tar", bytes);
    // tar may exit with an error on a changed archive, and "|| true" keeps Shell from counting
    // that as a failure. The listing alone decides.
    Shell("LC_ALL=C /bin/tar tf " + ShellQuote(scratch / "mutated.tar") +
          " --quoting-style=literal > " + ShellQuote(scratch / "listing") + " 2>/dev/null || true");
    std::vector<std::string> listed;
    const std::string text = ReadFile(scratch / "listing");
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      listed.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    // The round is enough to find a failing archive again, since the sequence of changes is the
    // same in each run.
    EXPECT_EQ(listed, names) << "round " << round;
  }
  // The seed and most harmless changes are read.
  EXPECT_GT(accepted, 20);
}

}  // namespace
}  // namespace installer
