/*
 * Makes an ISO image by running xorriso through the shell, in two stages. PlanIsoImage settles the
 * program and the absolute image path and refuses a bad destination before anything is written.
 * PendingImage then owns a hidden directory beside that destination: Write fills a file inside it,
 * and Commit renames the file over the destination. Write has to succeed before Commit, and the
 * destructor removes the hidden directory either way, so only a committed image outlasts the
 * object.
 */
#include "authoring/iso_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "authoring/authoring_error.h"
#include "authoring/program_search.h"
#include "authoring/resolved_path.h"
#include "system/shell_quote.h"

namespace installer::authoring {

namespace fs = std::filesystem;

namespace {

std::string AbsolutePath(const std::string& path) {
  return fs::absolute(fs::path(path)).lexically_normal().string();
}

// What xorriso said, without its greeting and blank lines.
std::string ReadLog(const std::string& path) {
  // A log that cannot be opened yields no lines, and the empty result makes Write leave out the
  // colon and the report.
  std::ifstream file(path);
  std::string said;
  for (std::string line; std::getline(file, line);)
    if (!line.empty() && line.find("filesystem manipulator") == std::string::npos)
      said += line + "\n";
  if (!said.empty()) said.pop_back();
  return said;
}

}  // namespace

IsoPlan PlanIsoImage(const std::string& image, const std::string& output_dir,
                     const std::string& search_path) {
  IsoPlan plan;
  plan.xorriso = FindProgram("xorriso", search_path);
  if (plan.xorriso.empty())
    throw ToolError(
        "--iso needs xorriso, which is not on PATH (on Debian: apt-get install "
        "xorriso)");
  plan.image = AbsolutePath(image);
  std::string output = AbsolutePath(output_dir);
  // Normalizing "/srv/medium/" keeps the final slash, so it is dropped here; "/" alone has to stay
  // as it is.
  if (output.size() > 1 && output.back() == '/') output.pop_back();
  // Through every link on the way, the image and the medium.
  if (LiesIn(plan.image, output))
    throw ToolError("--iso: the image " + plan.image + " would lie inside the medium " + output);
  struct stat info {};
  const std::string directory = fs::path(plan.image).parent_path().string();
  if (stat(directory.c_str(), &info) != 0) throw SystemError("--iso: " + directory, errno);
  // An image that does not exist yet passes, and so does an existing file, which Commit replaces;
  // only a directory in its place is refused.
  if (stat(plan.image.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    throw ToolError("--iso: " + plan.image + " is a directory");
  return plan;
}

PendingImage::PendingImage(const IsoPlan& plan) : plan_(plan) {
  const fs::path image(plan.image);
  // For /srv/a.iso the template is /srv/.a.iso.mkmedium-XXXXXX, and mkdtemp puts the real name
  // into hidden_ in place. The directory lies beside the image because rename cannot move a file
  // to another file system.
  hidden_ = (image.parent_path() / ("." + image.filename().string() + ".mkmedium-XXXXXX")).string();
  if (mkdtemp(hidden_.data()) == nullptr)
    throw SystemError("cannot make a directory beside " + plan.image, errno);
  written_ = hidden_ + "/" + image.filename().string();
}

PendingImage::~PendingImage() {
  // The overload with an error code does not throw for a failed removal, which matters when the
  // destructor runs while an exception unwinds.
  std::error_code ignored;
  fs::remove_all(hidden_, ignored);
}

void PendingImage::Write(CommandRunner& runner, const std::string& medium_dir) {
  const std::string log = hidden_ + "/xorriso.log";
  // xorriso always greets on its error stream; what it says is kept and
  // shown only when it fails. -r: Rock Ridge with every file owned by root
  // and readable by all, the executable bits kept; -J -joliet-long: Joliet
  // names of up to 103 characters.
  const std::vector<std::string> argv = {plan_.xorriso,  "-report_about",
                                         "SORRY",        "-as",
                                         "mkisofs",      "-quiet",
                                         "-r",           "-J",
                                         "-joliet-long", "-o",
                                         written_,       AbsolutePath(medium_dir)};
  std::string command;
  // Each word is quoted on its own so that a blank in a path does not split it; the redirections
  // stay outside the quotes for the shell to act on.
  for (const std::string& word : argv) command += ShellQuote(word) + " ";
  command += "</dev/null 2>" + ShellQuote(log);
  if (runner.RunShell(command) != 0) {
    const std::string said = ReadLog(log);
    throw ToolError(plan_.xorriso + " failed writing the image " + plan_.image +
                    (said.empty() ? "" : ":\n" + said));
  }
}

void PendingImage::Commit() {
  // rename replaces an existing image in one step, so a failure leaves the earlier image in place.
  if (rename(written_.c_str(), plan_.image.c_str()) != 0)
    throw SystemError("cannot rename " + written_ + " to " + plan_.image, errno);
}

}  // namespace installer::authoring
