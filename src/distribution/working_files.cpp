/*
 * Makes one private directory and names five files inside it. The object holds paths only: nothing
 * opens the files here, and having no destructor it leaves directory and files in place until
 * RemoveAll is called.
 */
#include "distribution/working_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace installer {

WorkingFiles::WorkingFiles(std::string directory)
    : directory_(std::move(directory)),
      tmp_(directory_ + "/tmp"),
      mod_(directory_ + "/mod"),
      tmp2_(directory_ + "/tmp2"),
      tmp3_(directory_ + "/tmp3"),
      pak_(directory_ + "/pak") {}

std::optional<WorkingFiles> WorkingFiles::Create(std::string temporary_directory,
                                                 std::string* error) {
  if (temporary_directory.empty()) temporary_directory = "/tmp";
  std::string pattern = temporary_directory + "/plxXXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated buffer.
  buffer.push_back('\0');
  // mkdtemp creates the directory exclusively with mode 0700.
  if (mkdtemp(buffer.data()) == nullptr) {
    if (error)
      *error = "cannot create working directory in " + temporary_directory +
               ": " + std::strerror(errno);
    return std::nullopt;
  }
  return WorkingFiles(std::string(buffer.data()));
}

void WorkingFiles::RemoveAll() const {
  for (const std::string* name : {&tmp_, &tmp2_, &tmp3_, &mod_, &pak_})
    unlink(name->c_str());
  // rmdir removes only an empty directory, so it has to follow the unlinks.
  rmdir(directory_.c_str());
}

}  // namespace installer
