#pragma once
// Tar archives written byte by byte, for tests: headers whose every field
// a test may set as it likes, forms no well-behaved writer makes included.

#include <string>
#include <vector>

namespace testing_support {

// One header block, its fields as raw bytes (each cut or NUL-padded to its
// width). The checksum is computed unless `checksum` is set.
struct TarHeader {
  std::string name;
  char type = '0';
  std::string mode = "0000644";
  std::string size;  // raw; empty: the octal size of the data given
  std::string link;
  std::string magic = std::string("ustar\0" "00", 8);
  std::string prefix;
  std::string devmajor = "0000000";
  std::string devminor = "0000000";
  std::string checksum;
};

// A header of `name` and `type` with the usual fields, `link` its link
// target.
TarHeader Header(const std::string& name, char type, const std::string& link = "");

class TarBuilder {
 public:
  // A header and `data` (padded to whole blocks).
  TarBuilder& Add(TarHeader header, const std::string& data = "");
  // A regular file, a directory, a symbolic link, a hard link.
  TarBuilder& File(const std::string& name, const std::string& data);
  TarBuilder& Directory(const std::string& name);
  TarBuilder& Symlink(const std::string& name, const std::string& target);
  TarBuilder& Hardlink(const std::string& name, const std::string& target);
  // A pax extended header ('x', or 'g' for a global one) holding `records`
  // exactly as given ("LEN key=value\n" each, or anything else).
  TarBuilder& Pax(const std::string& records, char type = 'x');
  // A pax record in its canonical form.
  static std::string Record(const std::string& key, const std::string& value);
  // The archive, ended by two zero blocks.
  std::string Bytes() const;

 private:
  std::string bytes_;
};

}  // namespace testing_support
