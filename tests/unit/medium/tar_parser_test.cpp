#include "medium/tar_parser.h"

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

struct Recorder : TarListener {
  void OnMember(TarMember&& member, std::string_view headers) override {
    members.push_back(std::move(member));
    stream.append(headers);
  }
  void OnData(std::string_view data) override { stream.append(data); }
  void OnGlobal(std::string_view headers) override { stream.append(headers); }
  std::vector<TarMember> members;
  std::string stream;  // everything passed on
};

struct Parsed {
  Recorder recorder;
  bool whole = false;
  std::string error;
};

// Parses `bytes` fed in pieces of `piece` bytes.
Parsed Parse(std::string_view bytes, std::size_t piece) {
  Parsed parsed;
  TarParser parser(parsed.recorder);
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    if (!parser.Feed(bytes.substr(at, piece))) break;
  parsed.whole = parser.Finish();
  parsed.error = parser.error();
  return parsed;
}

std::string Shell(const std::string& command) {
  PosixCommandRunner runner;
  EXPECT_EQ(runner.RunShell(command), 0) << command;
  return command;
}

// What /bin/tar lists of the archive at `path`: one name per line.
std::vector<std::string> TarListing(const std::string& path, const ScratchDir& scratch) {
  Shell("/bin/tar tf " + ShellQuote(path) + " --quoting-style=literal > " +
        ShellQuote(scratch / "listing"));
  std::vector<std::string> names;
  const std::string text = ReadFile(scratch / "listing");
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
  const std::string deep = "tree/" + std::string(60, 'd') + "/" + std::string(60, 'e');
  scratch.Write(deep + "/file-with-a-long-name.txt", "long");
  scratch.Write("tree/" + std::string(180, 'n'), "longer");
  scratch.Write("tree/odd -*?[]\\'\"$name", "odd");
  scratch.Write("tree/plain", std::string(3000, 'p'));
  ASSERT_EQ(symlink(std::string(150, 't').c_str(), (scratch / "tree/long-link").c_str()), 0);
  ASSERT_EQ(link((scratch / "tree/plain").c_str(), (scratch / "tree/hard").c_str()), 0);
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
      Shell("cd " + ShellQuote(scratch.path()) + " && /bin/tar cf " + ShellQuote(archive) +
            " --format=" + format + " " + sparse + " tree");
      const std::string bytes = ReadFile(archive);
      if (!sparse.empty()) {
        const Parsed parsed = Parse(bytes, 4096);
        EXPECT_FALSE(parsed.whole);
        EXPECT_NE(parsed.error.find("sparse"), std::string::npos) << parsed.error;
        continue;
      }
      const std::vector<std::string> listed = TarListing(archive, scratch);
      for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{512}, std::size_t{77}}) {
        const Parsed parsed = Parse(bytes, piece);
        EXPECT_TRUE(parsed.whole) << parsed.error;
        std::vector<std::string> names;
        for (const TarMember& member : parsed.recorder.members) names.push_back(member.name);
        EXPECT_EQ(names, listed);
        const Parsed again = Parse(parsed.recorder.stream, 512);
        EXPECT_EQ(again.recorder.members, parsed.recorder.members);
        // The stream passed on, with an end, reads under /bin/tar alike.
        scratch.Write("forwarded.tar", parsed.recorder.stream + std::string(1024, '\0'));
        EXPECT_EQ(TarListing(scratch / "forwarded.tar", scratch), listed);
      }
      const Parsed parsed = Parse(bytes, 4096);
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
  std::string block(512, '\0');
  block.replace(0, name.size(), name);
  block.replace(100, 7, "0000644");
  block.replace(124, size_field.size(), size_field);
  block[156] = type;
  block.replace(257, magic.size(), magic);
  block.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : block) sum += c;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06o", sum);
  block.replace(148, 7, std::string(digits, 6) + '\0');
  return block;
}

std::string Pax(const std::string& records, char type = 'x') {
  std::string size(11, '0');
  const std::string octal = [&] {
    char text[16];
    std::snprintf(text, sizeof text, "%011zo", records.size());
    return std::string(text);
  }();
  std::string data = records;
  data.resize((records.size() + 511) / 512 * 512, '\0');
  return Header("PaxHeader", type, octal) + data;
}

std::string Record(const std::string& key, const std::string& value) {
  std::string body = " " + key + "=" + value + "\n";
  std::size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return std::to_string(length) + body;
}

// Archives that /bin/tar would read otherwise, or not at all, are refused;
// base-256 sizes and pax records are read.
TEST(TarParserTest, RefusesWhatTarWouldReadOtherwise) {
  const std::string end(1024, '\0');
  const std::string data(512, 'x');
  struct Case {
    std::string what;
    std::string archive;
    std::string error;  // empty: read whole
    std::vector<std::string> names;
  };
  const std::string base256 = std::string("\x80\0\0\0\0\0\0\0\0\0\x02\x00", 12);
  const std::vector<Case> cases = {
      {"a damaged header",
       [&] {
         std::string h = Header("a", '0', "00000000000");
         h[0] = 'b';
         return h + end;
       }(),
       "damaged header (checksum)",
       {}},
      {"a directory with data",
       Header("d/", '5', "00000001000") + data + end,
       "directory with data",
       {}},
      {"a size in base 256", Header("big", '0', base256) + data + end, "", {"big"}},
      {"a pax path, link and size",
       Pax(Record("path", "new\nname") + Record("linkpath", "target") + Record("size", "512")) +
           Header("short", '2', "00000000000") + data + end,
       "",
       {"new\nname"}},
      {"a global header that renames every member",
       Pax(Record("path", "everything"), 'g') + Header("a", '0', "00000000000") + end,
       "a pax global header renames or resizes every member",
       {}},
      {"times as GNU tar and others write them",
       Pax(Record("mtime", "1700000000.123456789") + Record("atime", "1700000000.5") +
           Record("ctime", "1700000000.0")) +
           Header("fraction", '0', "00000000000") + Pax(Record("mtime", "-1")) +
           Header("before", '0', "00000000000") + Pax(Record("mtime", "0"), 'g') +
           Header("zero", '0', "00000000000") + end,
       "",
       {"fraction", "before", "zero"}},
      {"a harmless global header",
       Pax(Record("comment", "hello"), 'g') + Header("a", '0', "00000000000") + end,
       "",
       {"a"}},
      {"a multi-volume continuation",
       Header("m", 'M', "00000000000") + end,
       "member 'm' of unsupported type 'M'",
       {}},
      {"truncated data",
       Header("a", '0', "00000001000") + "abc",
       "unexpected end of archive",
       {"a"}},
      {"an end without zero blocks", Header("a", '0', "00000000000"), "", {"a"}},
      {"an extended header and then the end",
       Pax(Record("path", "x")) + end,
       "extended header without a member",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t piece : {std::size_t{100000}, std::size_t{1}}) {
      const Parsed parsed = Parse(c.archive, piece);
      EXPECT_EQ(parsed.error, c.error);
      EXPECT_EQ(parsed.whole, c.error.empty());
      std::vector<std::string> names;
      for (const TarMember& member : parsed.recorder.members) names.push_back(member.name);
      EXPECT_EQ(names, c.names);
    }
  }
}

// Whatever two readers could take two ways is refused: pax records not in
// their one canonical form, two extended headers of a kind, pax beside
// GNU's long names, sparse members, numeric fields with more than octal
// digits and their terminators, devices, a file named as a directory.
TEST(TarParserTest, RefusesHeadersThatReadTwoWays) {
  const std::string end(1024, '\0');
  const std::string file = Header("plain", '0', "00000000000");
  struct Case {
    std::string what;
    std::string archive;
    std::string error;
  };
  const std::string canonical_pax = "pax extended header not in its one canonical form";
  const std::vector<Case> cases = {
      {"two blanks after a record's length", Pax("18  path=lnk/evil\n") + file + end,
       canonical_pax},
      {"two blanks in a global header", Pax("20  comment=hello\n", 'g') + file + end,
       "pax global header not in its one canonical form"},
      {"a length with a leading zero", Pax("019 path=lnk/evil\n") + file + end, canonical_pax},
      {"a key twice", Pax(Record("path", "a") + Record("path", "b")) + file + end, canonical_pax},
      {"a record without '='", Pax("9 pathx\n") + file + end, canonical_pax},
      {"two extended headers in a row",
       Pax(Record("path", "first")) + Pax(Record("path", "lnk/evil")) + file + end,
       "more than one extended header of one kind before a member"},
      {"a pax header beside a GNU long name",
       Header("././@LongLink", 'L', "00000000011") + std::string("lnk/evil\0\0\0", 11) +
           std::string(501, '\0') + Pax(Record("path", "x")) + file + end,
       "pax and GNU extended headers before one member"},
      {"GNU.sparse.name beside path",
       Pax(Record("path", "a") + Record("GNU.sparse.name", "lnk/evil")) + file + end,
       "pax extended header with a name that reads two ways, or a GNU key (sparse files)"},
      {"a pax path cut by a NUL", Pax(Record("path", std::string("a\0b", 3))) + file + end,
       "pax extended header with a name that reads two ways, or a GNU key (sparse files)"},
      {"an empty pax path", Pax(Record("path", "")) + file + end,
       "pax extended header with a name that reads two ways, or a GNU key (sparse files)"},
      {"a GNU long name not ended within its size",
       Header("././@LongLink", 'L', "00000000003") + "abc" + std::string(509, '\0') + file + end,
       "GNU long name or link not ended within its size"},
      {"an empty GNU long name",
       Header("././@LongLink", 'L', "00000000001") + std::string(512, '\0') + file + end,
       "GNU long name or link that is empty"},
      {"a size field that starts with a NUL",
       Header("a", '0', std::string(1, '\0') + "0000001000") + std::string(512, 'x') + end,
       "header of 'a': a numeric field holds more than octal digits and their terminators"},
      {"a size field with leading blanks",
       Header("a", '0', "      1000 ") + std::string(512, 'x') + end,
       "header of 'a': a numeric field holds more than octal digits and their terminators"},
      {"a sparse member with ustar magic", Header("s", 'S', "00000000000") + end,
       "sparse member 's'"},
      {"a character device", Header("tty", '3', "00000000000") + end,
       "device member 'tty': devices are never loaded"},
      {"a block device", Header("disk", '4', "00000000000") + end,
       "device member 'disk': devices are never loaded"},
      {"a type no writer uses", Header("odd", 'Q', "00000000000") + end,
       "member 'odd' of unsupported type 'Q'"},
      {"a file named as a directory", Header("d/", '0', "00000000000") + end,
       "member 'd/' is no directory but its name ends in '/'"},
      // Times: GNU tar passes over digits after the ninth and what
      // follows the number, and reads a negative fraction otherwise than
      // other readers; the rest it refuses.
      {"a time with ten digits after the point", Pax(Record("mtime", "1.1234567891")) + file + end,
       canonical_pax},
      {"a negative time with a fraction", Pax(Record("mtime", "-1.5")) + file + end, canonical_pax},
      {"a time with a sign", Pax(Record("mtime", "+1")) + file + end, canonical_pax},
      {"a time with a point and no digits", Pax(Record("mtime", "1.")) + file + end, canonical_pax},
      {"a time with a point and no seconds", Pax(Record("mtime", ".5")) + file + end,
       canonical_pax},
      {"a time with letters after it", Pax(Record("mtime", "5abc")) + file + end, canonical_pax},
      {"a time with an exponent", Pax(Record("mtime", "1e9")) + file + end, canonical_pax},
      {"a time after a blank", Pax(Record("mtime", " 1")) + file + end, canonical_pax},
      {"an empty time", Pax(Record("mtime", "")) + file + end, canonical_pax},
      {"a time beyond 64 bits", Pax(Record("mtime", "18446744073709551616")) + file + end,
       canonical_pax},
      {"an access time that is no number", Pax(Record("atime", "now")) + file + end, canonical_pax},
      {"a change time with a second point", Pax(Record("ctime", "1.2.3")) + file + end,
       canonical_pax},
      {"a global time with a comma", Pax(Record("mtime", "1,5"), 'g') + file + end,
       "pax global header not in its one canonical form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t piece : {std::size_t{100000}, std::size_t{1}}) {
      const Parsed parsed = Parse(c.archive, piece);
      EXPECT_EQ(parsed.error, c.error);
      EXPECT_EQ(parsed.whole, c.error.empty());
      EXPECT_TRUE(parsed.recorder.members.empty());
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
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  const auto next = [&] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  {
    const Parsed parsed = Parse(seed, 4096);
    ASSERT_TRUE(parsed.whole) << parsed.error;
  }
  int accepted = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = seed;
    // A few bytes of one header block changed, its checksum made right.
    const std::size_t blocks = bytes.size() / 512 - 2;
    const std::size_t block = next() % blocks * 512;
    for (int n = 1 + static_cast<int>(next() % 3); n > 0; --n) {
      const char choices[] = {'\0', ' ', '0', '7', '8', '/', '.', 'x', '\n', '5', '2', '1', 'L'};
      bytes[block + next() % 512] = choices[next() % sizeof choices];
    }
    if (next() % 4 != 0) {
      unsigned sum = 0;
      for (std::size_t i = 0; i < 512; ++i)
        sum += i >= 148 && i < 156 ? ' ' : static_cast<unsigned char>(bytes[block + i]);
      char digits[8];
      std::snprintf(digits, sizeof digits, "%06o", sum);
      bytes.replace(block + 148, 8, std::string(digits, 6) + std::string("\0 ", 2));
    }
    const Parsed parsed = Parse(bytes, 4096);
    if (!parsed.whole) continue;
    std::vector<std::string> names;
    bool comparable = true;
    for (const TarMember& member : parsed.recorder.members) {
      comparable = comparable && member.name.find('\n') == std::string::npos &&
                   InstallPath(member.name).value_or("") != "" && member.type != 'V';
      names.push_back(member.name);
    }
    if (!comparable) continue;
    ++accepted;
    scratch.Write("mutated.tar", bytes);
    Shell("LC_ALL=C /bin/tar tf " + ShellQuote(scratch / "mutated.tar") +
          " --quoting-style=literal > " + ShellQuote(scratch / "listing") + " 2>/dev/null || true");
    std::vector<std::string> listed;
    const std::string text = ReadFile(scratch / "listing");
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      listed.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    EXPECT_EQ(listed, names) << "round " << round;
  }
  // The seed and most harmless changes are read.
  EXPECT_GT(accepted, 20);
}

}  // namespace
}  // namespace installer
