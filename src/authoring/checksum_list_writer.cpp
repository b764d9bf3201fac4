/*
 * Gathers the names of the files already in a medium's directory, gives each a checksum, either
 * handed in or read from disk, and writes the lines in one go. It has to run after the files it
 * should cover are in place.
 */
#include "authoring/checksum_list_writer.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "authoring/authoring_error.h"
#include "checksums/sha256.h"
#include "medium/checksum_list.h"

namespace installer::authoring {

namespace fs = std::filesystem;

void WriteChecksumList(const PendingMedium& medium, const std::string& list_name,
                       const std::map<std::string, std::string>& known) {
  // The medium's directory itself: every file in it is a file of the medium.
  const std::string directory = medium.PathOf(".");
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    // The list is skipped because it cannot hold its own checksum, which matters when one of that
    // name already exists.
    if (name != list_name && entry.is_regular_file()) names.push_back(name);
  }
  if (error) throw SystemError("cannot read " + directory, error.value());
  // Directory iteration has no fixed order; sorting makes the list repeatable.
  std::sort(names.begin(), names.end());

  std::string text;
  for (const std::string& name : names) {
    const auto given = known.find(name);
    const std::string checksum =
        given != known.end() ? given->second : checking::FileChecksum(medium.PathOf(name));
    if (checksum.empty()) throw SystemError("cannot read " + medium.PathOf(name), errno);
    text += FormatChecksumLine(checksum, name);
  }
  std::ofstream list(medium.PathOf(list_name), std::ios::binary | std::ios::trunc);
  list << text;
  // Closing flushes the buffered text, so a late write failure shows in the test below.
  list.close();
  if (!list) throw SystemError("cannot write " + medium.PathOf(list_name), errno);
}

}  // namespace installer::authoring
