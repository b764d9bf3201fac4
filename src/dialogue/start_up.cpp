#include "dialogue/start_up.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <utility>

#include "console/console.h"
#include "console/exit.h"
#include "console/translation.h"
#include "dialogue/install_dialogue.h"
#include "dialogue/path_expansion.h"
#include "dialogue/run_frame.h"
#include "dialogue/translation_check.h"
#include "dialogue/unattended_command_line.h"
#include "dialogue/unattended_run.h"
#include "system/file_access.h"
#include "system/system_query.h"
#include "system/working_files.h"

namespace installer {

namespace {

constexpr const char* kVersionLine = "install " INSTALLER_VERSION;

// The catalogue and the locale, before any option is looked at.
void SettleLanguage(Session& session) {
  const std::optional<std::string>& lang = session.environment.LANG;
  if (lang && !lang->empty()) {
    session.locale_name = *lang;
    session.language_code = lang->substr(0, 2);
    TranslationCheck check(session);
    LoadMessages(session.console, session.language_code, session.program_directory,
                 session.locale_name, &check);
    std::setlocale(LC_ALL, session.console.catalogue().MessagesLoaded() == 0
                               ? "C"
                               : session.locale_name.c_str());
  } else {
    session.locale_name = "C";
    session.language_code = "en";
    LoadMessages(session.console, session.language_code, session.program_directory,
                 session.locale_name);
    std::setlocale(LC_ALL, "C");
  }
  std::setlocale(LC_NUMERIC, "C");
}

// The help page of "-help", every line at once, unpaged.
void PrintWholeHelpPage(Console& console) {
  console.catalogue().ForEachLine(MessageId::kHelpPage, [&](std::string_view line) {
    console << line << '\n';
    return true;
  });
}

int RunChecked(const std::vector<std::string>& arguments, Session& session);
}  // namespace

std::string ProgramDirectory(const std::string& command_path) {
  const std::size_t slash = command_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return command_path.substr(0, slash);
}

int Run(const std::vector<std::string>& arguments, const Environment& environment, Console& console,
        CommandRunner& runner, SystemQuery& system) {
  Session session{console, runner, system, environment};
  try {
    return RunChecked(arguments, session);
  } catch (const ExitRequest& request) {
    // Before the working files exist (standard output failing at a
    // translation's questions): nothing to delete.
    return request.status;
  }
}

namespace {
int RunChecked(const std::vector<std::string>& arguments, Session& session) {
  Console& console = session.console;
  const Environment& environment = session.environment;
  SystemQuery& system = session.system;
  session.program_directory = ProgramDirectory(arguments.empty() ? std::string() : arguments[0]);
  // "--help" and "--version" are read by programs and pagers as often as by
  // people: they ask nothing, not even whether a translation is legible, so
  // they come before one is looked for and print the English table.
  if (arguments.size() >= 2 && arguments[1] == "--version") {
    console << kVersionLine << '\n';
    return 0;
  }
  if (arguments.size() >= 2 && arguments[1] == "--help") {
    console.catalogue().UseEnglish();
    PrintWholeHelpPage(console);
    console << kUnattendedHelp;
    return 0;
  }
  // A word with two dashes makes the command line an unattended one: no
  // question is asked, so no translation is looked for either, and what is
  // wrong with it is a usage error a script can tell from its status.
  if (arguments.size() >= 2 && arguments[1] == "--recover") return RunRecovery(arguments, session);
  if (IsUnattendedForm(arguments)) return RunUnattended(arguments, session);
  SettleLanguage(session);

  if (arguments.size() < 2) {
    console << kUsageLine << '\n';
    return 0;
  }
  const std::string& option = arguments[1];
  session.mode = ModeOf(option);
  if (session.mode == kRemove) {
    console << '\n';
    console.nprintf(MessageId::kRemovalWarning);
  } else if (option == "-help") {
    console << '\n';
    console.nprintf(MessageId::kHelpPage);
    console << '\n';
    return 0;
  }
  if (session.mode == kNoMode) {
    console.hprintf(MessageId::kInvalidOption);
    console << ' ' << option << '\n';
  }
  if (session.mode != kLoad && arguments.size() > 2) {
    session.mode = kNoMode;
    console.nprintf(MessageId::kTooManyArguments);
  }
  if (session.mode == kNoMode) {
    console << kUsageLine << '\n';
    return 0;
  }

  std::optional<std::string> start = system.CurrentDirectory();
  if (!start) {
    console.perror(".");
    return 1;
  }
  session.start_directory = *start;

  if (arguments.size() == 3) {
    const std::string& typed = arguments[2];
    std::string path = part3full(typed, environment.PLXPWD, environment.HOME, system);
    if (path.empty() || path[0] != '/') path = session.start_directory + "/" + typed;
    // Only a file that can be read as one, and without waiting for a
    // writer: a FIFO or a device is a file that cannot be opened here.
    const int fd = OpenForReading(path);
    if (fd < 0) {
      console.hprintf(MessageId::kFileDoesNotExist);
      console << " \"" << path << "\"\n\n";
      return 0;
    }
    close(fd);
    session.toc_argument = path;
  }

  if (!SettleTrustedKeys(session)) return 1;

  std::unique_ptr<WorkingFiles> files = MakeWorkingFiles(session);
  if (!files) return 1;
  return RunWithWorkingFiles(session, *files, [&] { RunInstallDialogue(session); });
}
}  // namespace

}  // namespace installer
