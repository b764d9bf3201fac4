/*
 * Writes the member names to a newly created file, gathering them in a buffer of about 64 KiB, and
 * removes the file again when a step fails. The removal before the create matters, because O_EXCL
 * refuses a path that exists.
 */
#include "operations/name_list_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/file_access.h"

namespace installer {

std::string NameListPath(const std::string& working_directory) {
  return working_directory + "/" + kNameListLeaf;
}

namespace {

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  // One write may take only part of the data; the loop goes on from `done`, and a call interrupted
  // by a signal is repeated.
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteNameList(const std::string& path, const std::vector<std::string>& names,
                   std::string& error) {
  RemoveNameList(path);  // a leftover of an interrupted write
  const int fd = OpenFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::string buffer;
  bool written = true;
  for (const std::string& name : names) {
    buffer += name;
    buffer += '\0';
    if (buffer.size() >= 65536) {
      written = WriteAll(fd, buffer);
      buffer.clear();
      if (!written) break;
    }
  }
  if (written) written = WriteAll(fd, buffer);
  // errno is read before close and the removal can change it.
  if (!written) error = std::strerror(errno);
  // An error shown only by close counts too, but does not replace an earlier one.
  if (close(fd) != 0 && written) {
    error = std::strerror(errno);
    written = false;
  }
  if (!written) RemoveNameList(path);
  return written;
}

void RemoveNameList(const std::string& path) { UnlinkFile(path); }

}  // namespace installer
