#include "operations/verification.h"

#include <sys/stat.h>

#include "console/console.h"
#include "console/file_failure.h"
#include "console/question.h"
#include "medium/line_reader.h"
#include "medium/module_headers.h"
#include "medium/toc_entry.h"

namespace installer {

namespace {

// More than this many counted lines since the last question asks "More?".
constexpr int kPageLines = 20;

// Whether the line has a character at the path's column other than the
// newline that ends it.
bool ReachesPath(std::string_view line) {
  const std::string_view rest = toc::From(line, toc::kPathColumn);
  return !rest.empty() && rest[0] != '\n';
}

class Report {
 public:
  Report(Console& console, std::string toc_path)
      : console_(console), toc_path_(std::move(toc_path)), headers_(toc_path_) {}

  // Examines one entry line; returns false when the user stopped the report.
  bool Examine(std::string_view line) {
    const std::string path(toc::Path(line));
    struct stat info;
    // An entry that ends before column 80 names nothing to look for; one
    // that reaches it with a blank there names the empty path, which is
    // never there.
    const bool missing = ReachesPath(line) && stat(path.c_str(), &info) != 0;

    if (toc::PackageFlag(line) == 'O') {
      const std::string module(toc::ModuleNumber(line));
      if (module != current_module_) {
        current_module_ = module;
        LookUpHeading();
        if (!PageCheck()) return false;
        lines_ += 2;
        console_ << '\n';
        console_.hprintf(MessageId::kVerifyingHeading);
        console_ << ' ' << heading_.line;
      }
      if (!PageCheck()) return false;
      if (ListedUnderHeading(heading_, line)) {
        console_ << '\t';
        console_.hprintf(MessageId::kVerifyingHeading);
        console_ << ' ' << toc::WithoutNewline(toc::Title(line)) << '\n';
        ++lines_;
      }
    }

    if (missing) {
      if (!PageCheck()) return false;
      ++lines_;
      console_ << "\t   ";
      if (toc::EntryKind(line) == 'D') {
        ++missing_directories_;
        console_.hprintf(MessageId::kMissingDirectory);
      } else {
        ++missing_files_;
        console_.hprintf(MessageId::kMissingFile);
      }
      console_ << ' ' << path << '\n';
    }
    return true;
  }

  int missing() const { return missing_files_ + missing_directories_; }

  void PrintSummary() {
    console_ << '\n';
    PrintCount(missing_files_, MessageId::kNoMissingFiles, MessageId::kMissingFiles);
    PrintCount(missing_directories_, MessageId::kNoMissingDirectories,
               MessageId::kMissingDirectories);
    console_ << '\n';
    console_.nprintf(MessageId::kVerifyingFinished);
  }

 private:
  void LookUpHeading() {
    std::optional<ModuleHeading> heading = headers_.Heading(current_module_);
    if (!heading) {
      ExitOnFileError(console_, toc_path_);
    }
    heading_ = std::move(*heading);
  }

  // Asks "More?" once a page is full; false when the user declined.
  bool PageCheck() {
    if (lines_ <= kPageLines) return true;
    if (!AskMore(console_, true)) return false;
    lines_ = 1;
    return true;
  }

  void PrintCount(int count, MessageId none_id, MessageId count_id) {
    if (count == 0) {
      console_.nprintf(none_id);
      return;
    }
    console_.hprintf(count_id);
    console_ << ' ' << static_cast<long long>(count) << '\n';
  }

  Console& console_;
  std::string toc_path_;
  ModuleHeaders headers_;
  int missing_files_ = 0;
  int missing_directories_ = 0;
  int lines_ = 1;  // headings count two
  std::string current_module_ = "00";
  // Before the first heading there is no module title: every entry text
  // holds the empty title, so no package title line is printed.
  ModuleHeading heading_{"", true, ""};
};

}  // namespace

int RunVER(Console& console, const std::string& distribution_directory,
            const std::string& toc_path, const std::string& selection_file) {
  LineReader reader(selection_file, ExitOnFailure(console));
  console << '\n';
  Report report(console,
                toc_path.starts_with('/') ? toc_path : distribution_directory + "/" + toc_path);
  std::string line;
  while (reader.Next(line)) {
    if (!report.Examine(line)) break;
  }
  reader.Close();
  report.PrintSummary();
  return report.missing();
}

}  // namespace installer
