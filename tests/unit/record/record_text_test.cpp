/*
 * Checks the text form of the record: RecordText writes it, ParseRecord reads it back or returns a
 * RecordProblem. The text is a version line, then product, package and path lines with fields
 * separated by tabs, and an end line holding the count and SHA-256 of what precedes it. A path
 * belongs to the package line above it, and a package to the product line above it. The parser
 * looks at the version first, then at the end line, and only then at the lines between, so a test
 * that damages one field must make the end line match again to reach that field's check.
 */
#include "record/record_text.h"

#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "checksums/sha256.h"
#include "record/field_escape.h"

namespace installer {
namespace {

const std::string kMediumA(64, 'a');
// Like the other medium this is 64 lower-case hex digits, the only form the parser takes. A second
// value is needed to make a package start a new product line.
const std::string kMediumB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The fixed fields appear in the text as 0644, 0, 0 and 1700000000.000000005; the 5 shows that
// nanoseconds are padded to nine digits.
PathEntry File(std::string path, std::string contents_sum, std::uint64_t size) {
  PathEntry entry;
  entry.path = std::move(path);
  entry.kind = PathKind::kFile;
  entry.size = size;
  entry.sha256 = std::move(contents_sum);
  entry.mode = 0644;
  entry.uid = 0;
  entry.gid = 0;
  entry.mtime_seconds = 1700000000;
  entry.mtime_nanoseconds = 5;
  return entry;
}

// Two products, names and titles that hold every byte a record escapes.
Record AwkwardRecord() {
  Record record;
  RecordedPackage tools;
  tools.key = {"Base\ttools", "Editor \\ and\nmore"};
  // The letter c is written as \x63 because a hex escape takes in as many hex digits as follow,
  // and a plain c would become part of \xbc.
  tools.product = "Prod\xc3\xbc\x63t";  // "Produ..." with a valid two-byte letter
  tools.medium = kMediumA;
  tools.paths.push_back(File("tools/edit", std::string(64, 'f'), 12));
  PathEntry dir;
  dir.path = "tools";
  dir.kind = PathKind::kDirectory;
  dir.mode = 02755;
  // This is the largest value a 32-bit uid can hold; one more is refused in the damage cases.
  dir.uid = 4294967295U;
  dir.gid = 100;
  // A negative number of seconds is a time before 1970 and has to survive the round trip too.
  dir.mtime_seconds = -86400;
  dir.mtime_nanoseconds = 999999999;
  tools.paths.push_back(dir);
  PathEntry link;
  link.path = "tools/we\xff\xfeird\x01name\x7f";
  link.kind = PathKind::kLink;
  link.size = 7;
  link.mode = 0777;
  link.link_target = "../a\tb\\c";
  tools.paths.push_back(link);
  PathEntry fifo;
  fifo.path = "-dash/\xe2\x82\xac euro";
  fifo.kind = PathKind::kFifo;
  fifo.mode = 0600;
  tools.paths.push_back(fifo);
  RecordedPackage data;
  data.key = {"Data", ""};
  data.product = "Prod\xc3\xbc\x63t";
  data.medium = kMediumA;
  data.paths.push_back(File("data/maps.dat", std::string(64, '0'), 0));
  RecordedPackage other;
  other.key = {"Other", "Viewer"};
  other.product = "Second";
  other.medium = kMediumB;
  record.packages = {tools, data, other};
  return record;
}

TEST(RecordTextTest, AwkwardNamesAndTitlesSurviveARoundTrip) {
  const Record record = AwkwardRecord();
  const std::string text = RecordText(record);
  const auto parsed = ParseRecord(text);
  // The message is evaluated only when the assertion fails; otherwise std::get would throw, as the
  // variant then holds a Record.
  ASSERT_TRUE(std::holds_alternative<Record>(parsed)) << std::get<RecordProblem>(parsed).Text();
  EXPECT_EQ(std::get<Record>(parsed), record);
  // Plain to read: one line per item, a tab between fields and nowhere
  // else, nothing but printable text and valid UTF-8.
  EXPECT_EQ(RecordText(std::get<Record>(parsed)), text);
}

TEST(RecordTextTest, TheTextIsTheDocumentedLines) {
  Record record;
  RecordedPackage package;
  package.key = {"Base tools", "Editor"};
  package.product = "State";
  package.medium = kMediumA;
  package.paths.push_back(File("tools/edit", std::string(64, 'f'), 12));
  PathEntry link;
  link.path = "tools/current";
  link.kind = PathKind::kLink;
  link.size = 4;
  link.mode = 0777;
  link.uid = 1000;
  link.gid = 1000;
  link.mtime_seconds = 1;
  link.link_target = "edit";
  package.paths.push_back(link);
  record.packages = {package};
  // Path lines have nine fields: kind, size, checksum, mode, uid, gid, time, link target, path.
  // Fields that do not apply stay empty but keep their tab, so the file has two tabs before its
  // path and the link two tabs after its size.
  const std::string body =
      "plx-installer-record\t1\n"
      "product\tState\t" +
      kMediumA +
      "\n"
      "package\tBase tools\tEditor\n"
      "file\t12\t" +
      std::string(64, 'f') +
      "\t0644\t0\t0\t1700000000.000000005\t\ttools/edit\n"
      "link\t4\t\t0777\t1000\t1000\t1.000000000\tedit\ttools/current\n";
  // The sum covers the lines before the end line, including their newlines; there are 5 of them
  // here.
  checking::Sha256 sum;
  sum.Update(body.data(), body.size());
  EXPECT_EQ(RecordText(record), body + "end\t5\t" + sum.HexDigest() + "\n");
}

TEST(RecordTextTest, EscapingIsOneRuleForEveryField) {
  struct Case {
    std::string text;
    std::string field;
  };
  // Valid UTF-8 passes unchanged, while bytes that do not form a valid sequence are escaped one by
  // one. Doubling the backslash keeps the text \x41 from being read back as the letter A. The zero
  // byte is given with a length, because a plain literal would end before it.
  const std::vector<Case> cases = {
      {"plain name", "plain name"},
      {"a\tb", "a\\x09b"},
      {"a\nb", "a\\x0ab"},
      {"back\\slash", "back\\\\slash"},
      {"\\x41", "\\\\x41"},
      {"\xff", "\\xff"},
      {"\xc3\xbc", "\xc3\xbc"},
      {"\xc3", "\\xc3"},                    // cut short
      {"\xc0\xaf", "\\xc0\\xaf"},           // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {std::string("\0", 1), "\\x00"},
      {"\x7f", "\\x7f"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeField(c.text), c.field) << c.field;
    EXPECT_EQ(UnescapeField(c.field), c.text) << c.field;
  }
  for (const std::string bad : {"a\\", "a\\x4", "a\\x4g", "a\\n", "a\tb", "a\rb"})
    EXPECT_EQ(UnescapeField(bad), std::nullopt) << bad;
}

// The record of AwkwardRecord with `line` (counted from 1) replaced by
// `replacement`, and the end line made to match again when `reseal`.
std::string Altered(std::size_t line, const std::string& replacement, bool reseal) {
  std::string text = RecordText(AwkwardRecord());
  std::size_t start = 0;
  for (std::size_t i = 1; i < line; ++i) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start);
  text.replace(start, end - start, replacement);
  if (!reseal) return text;
  // The search starts at size - 2 to pass over the final newline. It finds the newline before the
  // end line, and erasing from there on leaves just the body.
  text.erase(text.rfind('\n', text.size() - 2) + 1);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  checking::Sha256 sum;
  sum.Update(text.data(), text.size());
  return text + "end\t" + std::to_string(lines) + '\t' + sum.HexDigest() + '\n';
}

TEST(RecordTextTest, DamageIsNamedWithItsLine) {
  const std::string whole = RecordText(AwkwardRecord());
  // The body is the 11 lines without the end line, cut off in the same way as in Altered.
  const std::string body = whole.substr(0, whole.rfind('\n', whole.size() - 2) + 1);
  const std::string f64(64, 'f');
  struct Case {
    std::string name;
    std::string text;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"empty", "",
       "line 1: not a record of installed packages (no \"plx-installer-record\" line)"},
      {"another file", "hello\n",
       "line 1: not a record of installed packages (no \"plx-installer-record\" line)"},
      {"version not a number", "plx-installer-record\tone\n",
       "line 1: the version is not a decimal number"},
      {"cut at the end line", whole.substr(0, whole.size() - 10),
       "cut short: the last line has no end"},
      {"cut before the end line", body, "cut short: no end line"},
      {"a line lost",
       [&] {
         std::string text = whole;
         const std::size_t third = text.find('\n', text.find('\n') + 1) + 1;
         return text.erase(third, text.find('\n', third) + 1 - third);
       }(),
       "line 11: the end line counts 11 lines before it; there are 10"},
      {"a byte changed",
       Altered(4, "file\t13\t" + f64 + "\t0644\t0\t0\t1700000000.000000005\t\ttools/edit", false),
       "line 12: the checksum on the end line does not match the lines before it"},
      {"end line malformed", body + "end\t11\n",
       "line 12: the end line is not \"end<TAB>LINES<TAB>SHA256\""},
      {"unknown line", Altered(4, "socket\t0", true), "line 4: unknown line \"socket\""},
      {"path before package",
       Altered(3, "file\t0\t" + f64 + "\t0644\t0\t0\t0.000000000\t\tx", true),
       "line 3: a path line before any package line"},
      {"fields missing", Altered(4, "file\t12\t" + f64, true), "line 4: a path line has 9 fields"},
      {"size", Altered(4, "file\t-1\t" + f64 + "\t0644\t0\t0\t0.000000000\t\tx", true),
       "line 4: SIZE is not a decimal number"},
      {"no checksum for a file", Altered(4, "file\t1\t\t0644\t0\t0\t0.000000000\t\tx", true),
       "line 4: SHA256 is given for a file, in lower-case hex, and for nothing else"},
      {"mode", Altered(4, "file\t1\t" + f64 + "\t755\t0\t0\t0.000000000\t\tx", true),
       "line 4: MODE is not four octal digits"},
      {"uid too large",
       Altered(4, "file\t1\t" + f64 + "\t0755\t4294967296\t0\t0.000000000\t\tx", true),
       "line 4: UID is not a decimal number"},
      {"time", Altered(4, "file\t1\t" + f64 + "\t0755\t0\t0\t17.5\t\tx", true),
       "line 4: MTIME is not SECONDS.NANOSECONDS (nine digits)"},
      {"a target on a file",
       Altered(4, "file\t1\t" + f64 + "\t0755\t0\t0\t0.000000000\tt\tx", true),
       "line 4: a link target is given for a link, and for nothing else"},
      {"bad escape", Altered(4, "file\t1\t" + f64 + "\t0755\t0\t0\t0.000000000\t\tx\\q", true),
       "line 4: the path is not escaped as a record escapes it"},
      {"path not normal", Altered(4, "file\t1\t" + f64 + "\t0755\t0\t0\t0.000000000\t\t/x", true),
       "line 4: the path is not written as a record writes it"},
      {"path leads out",
       Altered(4, "file\t1\t" + f64 + "\t0755\t0\t0\t0.000000000\t\ta/../../x", true),
       "line 4: the path leads out of the install directory"},
      {"path twice",
       Altered(5, "file\t1\t" + f64 + "\t0755\t0\t0\t0.000000000\t\ttools/edit", true),
       "line 5: the path is recorded twice for one package"},
      {"medium identity", Altered(2, "product\tP\tabc", true),
       "line 2: the medium's identity is not a SHA-256 in lower-case hex"},
      {"package before product",
       "plx-installer-record\t1\npackage\tM\tP\nend\t2\t" +
           [] {
             // The end line is built by hand for this two-line text, so that the parser accepts
             // the seal and goes on to the order of the lines.
             checking::Sha256 sum;
             const std::string text = "plx-installer-record\t1\npackage\tM\tP\n";
             sum.Update(text.data(), text.size());
             return sum.HexDigest();
           }() +
           "\n",
       "line 2: a package line before any product line"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseRecord(c.text);
    ASSERT_TRUE(std::holds_alternative<RecordProblem>(parsed)) << c.name;
    const RecordProblem& problem = std::get<RecordProblem>(parsed);
    EXPECT_EQ(problem.kind, RecordProblem::Kind::kDamaged) << c.name;
    EXPECT_EQ(problem.Text(), c.problem) << c.name;
  }
}

// A foreign version is reported before anything else is judged. The texts have no end line or a
// malformed one, which would count as damage in version 1.
TEST(RecordTextTest, AnotherVersionIsUnknownWhateverFollows) {
  for (const std::string text : {"plx-installer-record\t2\n", "plx-installer-record\t2\nanything\n",
                                 "plx-installer-record\t0\nend\t1\tx\n"}) {
    const auto parsed = ParseRecord(text);
    ASSERT_TRUE(std::holds_alternative<RecordProblem>(parsed)) << text;
    const RecordProblem& problem = std::get<RecordProblem>(parsed);
    EXPECT_EQ(problem.kind, RecordProblem::Kind::kUnknownVersion);
    // The prefix has 16 characters; the version number that follows differs between the cases.
    EXPECT_EQ(problem.Text().substr(0, 16), "line 1: version ");
    EXPECT_TRUE(problem.Text().ends_with("; this installer reads version 1")) << problem.Text();
  }
}

// A record without packages still has its version line and end line, unlike an empty text, which
// is damaged.
TEST(RecordTextTest, AnEmptyRecordIsARecord) {
  const auto parsed = ParseRecord(RecordText(Record{}));
  ASSERT_TRUE(std::holds_alternative<Record>(parsed));
  EXPECT_TRUE(std::get<Record>(parsed).packages.empty());
}

}  // namespace
}  // namespace installer
