#pragma once
// The medium's checksum list, where the medium carries one: it binds the
// medium. Every archive a load reads must be named in it, and is checked
// against it before anything is extracted; the table of contents is checked
// against it when it is named there. A medium without the list is read as
// it is.

#include <string>
#include <string_view>

#include "medium/checksum_list.h"

namespace installer {

class MediumChecksums {
 public:
  // Reads the list in `directory` under the name of the table of contents'
  // convention (`name_variant_index`).
  MediumChecksums(const std::string& directory, int name_variant_index);

  // Whether the medium carries a list (one that cannot be read included).
  bool present() const { return loaded_.status != LoadedChecksumList::Status::kAbsent; }
  // Why a list that is there cannot be used: unreadable (a link that leads
  // nowhere, not a regular file, too long), a line that is not a checksum
  // line, or no checksum line at all. Empty when it can be used, or when
  // there is none.
  std::string Problem() const;

  struct Expected {
    // The checksum the list gives; empty when the medium has no list (or,
    // with `required` false, when the list does not name the file).
    std::string checksum;
    std::size_t line = 0;
    // Why the file cannot be checked: the list does not name it (when
    // `required`), or names it with two checksums. Empty when it can.
    std::string error;
  };
  // What the list says of the file `file_name` of the directory, named by
  // any name that sha256sum -c, run there, takes for it.
  Expected For(const std::string& file_name, bool required) const;

  const std::string& path() const { return path_; }
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  std::string path_;
  LoadedChecksumList loaded_;
};

// Makes `text` the checksum list of `directory` under name variant
// `variant` for the rest of the run: MediumChecksums and
// CheckTableOfContents read these bytes for them and never the file again.
// A list whose signature was checked is pinned so, so that everything
// checked against the list is checked against the bytes that were signed.
void PinChecksumList(const std::string& directory, int variant, std::string text);

// Checks the table of contents `toc_name` (a file of `directory`) against
// the medium's checksum list there, when the list can be used and names it.
// Returns why it fails (its checksum differs, the list gives it two, it
// cannot be read); empty when it passes or the list does not speak of it.
std::string CheckTableOfContents(const std::string& directory, const std::string& toc_name,
                                 int name_variant_index);

// Checks `text`, the content of the file `file_name` of the list's
// directory as it was read, against the list (one that is there), which
// must be usable, name
// the file and give it that checksum. Returns why it fails; empty when it
// passes.
std::string CheckListedContent(const MediumChecksums& checksums, const std::string& file_name,
                               std::string_view text);

}  // namespace installer
