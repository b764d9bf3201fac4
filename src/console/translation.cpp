#include "console/translation.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <new>
#include <string_view>
#include <vector>

#include "console/answer.h"
#include "console/console.h"
#include "console/exit.h"
#include "console/file_failure.h"
#include "messages/locale_table.h"
#include "messages/translation_file.h"
#include "system/file_access.h"
#include "system/file_io.h"

namespace installer {

namespace {

// The endings of a translation file, in the order they are tried; from the
// fourth on the language code is written in upper case.
constexpr std::array<std::string_view, 6> kNlsEndings = {".nls", ".nls;1", ".nls-1",
                                                         ".NLS", ".NLS;1", ".NLS-1"};
constexpr std::size_t kFirstUpperCaseEnding = 3;

// Where a first attempt looks after the given directory and ".": the usual
// mount points of the medium.
constexpr std::string_view kTry1 = "/cdrom";
constexpr std::string_view kTry2 = "/cdrom/cdrom0/solaris2";
constexpr std::string_view kTry3 = "/cdrom/solaris1";

constexpr std::string_view kNoFurtherAttempt =
    "No further attempt will be made - defaulting to English!\n";

std::string WithCase(std::string code, bool upper) {
  for (char& c : code)
    c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                : std::tolower(static_cast<unsigned char>(c)));
  return code;
}

struct OpenedFile {
  int fd = -1;
  std::string name;
};

// Tries every ending in every directory, ending by ending: all directories
// see ".nls" before any sees ".nls;1".
OpenedFile OpenTranslationFile(const std::string& code,
                               const std::vector<std::string_view>& directories) {
  for (std::size_t ending = 0; ending < kNlsEndings.size(); ++ending) {
    const std::string cased = WithCase(code, ending >= kFirstUpperCaseEnding);
    for (std::string_view directory : directories) {
      std::string name(directory);
      name += '/';
      name += cased;
      name += kNlsEndings[ending];
      // Only a file that can be read as one, opened without waiting.
      const int fd = OpenForReading(name);
      if (fd >= 0) return {fd, std::move(name)};
    }
  }
  return {};
}

// Reads the open file `fd` to its end into `text`; 0, or the errno of a
// read that failed (ENOMEM when the content does not fit in memory).
int ReadWhole(int fd, std::string& text) {
  char buffer[65536];
  try {
    for (;;) {
      const ssize_t got = Io().Read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      if (got == 0) return 0;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

// One legibility question, in English whatever was loaded; it honours no
// quit word, "^" or "?". Only the empty answer or a yes word says yes; end
// of input does not.
bool AnsweredYes(Console& console, std::string_view question) {
  console << question << " [yes] ";
  const std::optional<std::string> answer = ReadAnswer(console);
  return answer && (answer->empty() || IsYesWord(*answer));
}

void DefaultForLackOfMemory(Console& console) {
  console << "\nUnable to allocate memory for messages - defaulting to English\n";
  console.catalogue().UseEnglish();
}

bool IsCLocale(const std::string& locale_name) {
  return locale_name == "POSIX" || locale_name.rfind("C.", 0) == 0;
}

}  // namespace

void LoadMessages(Console& console, std::string& language_code, const std::string& directory,
                  const std::string& locale_name, TranslationGate* gate) {
  Catalogue& catalogue = console.catalogue();
  const bool first_call = catalogue.MessagesLoaded() == -1;

  if (std::optional<std::string> code = LocaleLanguageCode(locale_name)) language_code = *code;

  // Case-sensitive on purpose: "EN" is not English here and is looked up.
  // The C locale under its other spellings ("C.UTF-8", "POSIX") is English
  // too: no language is named, so nothing is looked for.
  if (language_code == "en" || language_code == "C" || language_code.empty() ||
      IsCLocale(locale_name)) {
    catalogue.UseEnglish();
    return;
  }
  const std::string code = WithCase(language_code.substr(0, 2), false);

  std::vector<std::string_view> directories = {directory};
  if (first_call) directories.insert(directories.end(), {".", kTry1, kTry2, kTry3});
  const OpenedFile opened = OpenTranslationFile(code, directories);
  if (opened.fd < 0) {
    if (first_call) {
      console << "\nUnable to locate message file on all known CD-ROM mount points.\n"
              << "Another attempt will be made after you specify the location of the "
                 "CD-ROM\n";
    } else {
      console << "\nUnable to locate the \"" << code << ".nls\" message file for locale \""
              << locale_name << "\"\n"
              << kNoFurtherAttempt;
    }
    catalogue.UseEnglish();
    return;
  }

  // The file is read once, whole: what the gate decides on is what is
  // loaded. The table active before stays active until then.
  std::string text;
  const int error = ReadWhole(opened.fd, text);
  Io().Close(opened.fd);
  if (error == ENOMEM) return DefaultForLackOfMemory(console);
  if (error != 0) {
    // Reported as every file that cannot be read; the run does not go on
    // with half a translation.
    catalogue.UseEnglish();
    errno = error;
    ExitOnFileError(console, opened.name);
  }
  if (gate != nullptr) {
    if (const std::string refusal = gate->Refusal(opened.name, text); !refusal.empty()) {
      catalogue.UseEnglish();
      console.Flush();
      console.err() << refusal << '\n';
      exite(1);
    }
  }
  TranslationRead read = ReadTranslationText(text);
  text = std::string();
  switch (read.outcome) {
    case TranslationRead::Outcome::kFormatError:
      console << "Error loading message translation file \"" << opened.name
              << "\" at line: " << static_cast<long long>(read.line) << "\n"
              << kNoFurtherAttempt;
      catalogue.UseEnglish();
      return;
    case TranslationRead::Outcome::kNoMemory:
      return DefaultForLackOfMemory(console);
    case TranslationRead::Outcome::kComplete:
      break;
  }
  catalogue.UseTranslation(std::move(read.records));

  console.nprintf(MessageId::kLegibilityCheck);
  if (AnsweredYes(console, "\nIs the previous statement legible in your native language?") &&
      AnsweredYes(console, "\nContinue installation with the selected language interaction?"))
    return;
  catalogue.UseEnglish();
  console << "\nChanging message interaction back to English\n";
}

void UnloadMessages(Console& console) { console.catalogue().Unload(); }

}  // namespace installer
