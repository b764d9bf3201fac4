#include "authoring/archive_writer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "authoring/authoring_error.h"

namespace installer::authoring {

namespace {

// Runs `argv` and throws unless it ended normally with status 0.
void Run(CommandRunner& runner, const std::vector<std::string>& argv, const std::string& what) {
  const int status = runner.RunProgram(argv);
  if (status == -1) throw SystemError("cannot start " + argv[0], errno);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw ToolError(argv[0] + " failed " + what);
}

}  // namespace

void WriteTarArchive(CommandRunner& runner, const std::string& staging_dir,
                     const std::vector<std::string>& members, const std::string& archive_path,
                     const std::string& list_path) {
  {
    // One name per NUL-terminated record: a name may hold any character
    // but NUL.
    std::ofstream list(list_path, std::ios::binary | std::ios::trunc);
    for (const std::string& member : members) list << member << '\0';
    list.close();
    if (!list) throw SystemError("cannot write " + list_path, errno);
  }
  try {
    Run(runner,
        {"/bin/tar", "--create", "--file=" + archive_path, "--no-recursion",
         "--directory=" + staging_dir, "--owner=0", "--group=0", "--numeric-owner",
         "--hard-dereference", "--format=pax", "--pax-option=delete=atime,delete=ctime", "--null",
         "--verbatim-files-from", "--no-unquote", "--files-from=" + list_path},
        "writing " + archive_path);
  } catch (...) {
    unlink(list_path.c_str());
    throw;
  }
  unlink(list_path.c_str());
}

void CompressArchive(CommandRunner& runner, const std::string& plain_path,
                     std::string_view ending) {
  Run(runner,
      {"/bin/gzip", "--no-name", "--quiet", "--suffix=" + std::string(ending), "--", plain_path},
      "compressing " + plain_path);
}

}  // namespace installer::authoring
