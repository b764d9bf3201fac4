// Message translation files: the reader over arbitrary bytes, the loader
// on a file of that content, and every message printed from the result.
// The reader must agree with the line format (id, a comma, the text);
// printing must give the texts as they stand, never reading them as
// formats.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/translation.h"
#include "fuzz_support.h"
#include "messages/catalogue.h"
#include "messages/translation_file.h"

namespace {

using installer::MessageId;
using installer::MessageRecord;
using Outcome = installer::TranslationRead::Outcome;

constexpr int kPageLines = 23;

// The line format read independently: the records, or the number of the
// first line that holds more than its newline and no comma.
struct Expected {
  std::vector<MessageRecord> records;
  int format_error_line = 0;
};

std::int32_t IdOf(const std::string& before_comma) {
  // strtoll reads like atoi, and stops at a NUL as the reader stops at any
  // character that is no digit.
  const long long value = std::strtoll(before_comma.c_str(), nullptr, 10);
  if (value > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

Expected Read(std::string_view content) {
  Expected expected;
  int number = 0;
  for (std::string line : fuzzing::SplitLines(content)) {
    ++number;
    if (line.ends_with('\n')) line.pop_back();
    if (line.empty()) continue;
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) {
      expected.records.clear();
      expected.format_error_line = number;
      return expected;
    }
    expected.records.push_back({IdOf(line.substr(0, comma)), line.substr(comma + 1)});
  }
  return expected;
}

// The lines of message `id` as lookup finds them: in table order, up to the
// first record with a greater id.
std::vector<std::string> LinesOf(const std::vector<MessageRecord>& records, int id) {
  std::vector<std::string> lines;
  for (const MessageRecord& record : records) {
    if (record.id > id) break;
    if (record.id == id) lines.push_back(record.text);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// Prints every message 0 to 100 with a translation of `records` active,
// paging answered with Enter, and checks the output against the texts.
void PrintEveryMessage(const std::vector<MessageRecord>& records) {
  using fuzzing::Require;
  const std::string more_prompt =
      Joined(LinesOf(records, installer::Number(MessageId::kMore))) + " [yes] ";
  for (int id = 0; id <= 100; ++id) {
    const std::vector<std::string> lines = LinesOf(records, id);
    fuzzing::Terminal terminal(std::string(lines.size() / kPageLines + 1, '\n'));
    terminal.catalogue.UseTranslation(records);

    terminal.console.hprintf(static_cast<MessageId>(id));
    Require(terminal.out.str() == Joined(lines), "hprintf prints the texts as they stand");

    terminal.out.str("");
    terminal.console.nprintf(static_cast<MessageId>(id));
    std::string expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0 && i % kPageLines == 0) expected += more_prompt;
      expected += lines[i] + '\n';
    }
    Require(terminal.out.str() == expected,
            "nprintf prints the texts as lines, paged every 23 lines");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzzing::Require;
  const std::string_view content = fuzzing::AsText(data, size);
  const std::string& directory = fuzzing::ScratchDirectory();
  const std::string file_name = directory + "/de.nls";
  fuzzing::WriteFile(file_name, content);
  const Expected expected = Read(content);

  // The reader.
  const installer::TranslationRead read = installer::ReadTranslationText(content);
  Require(read.outcome != Outcome::kNoMemory, "a small file fits into memory");
  if (expected.format_error_line != 0) {
    Require(read.outcome == Outcome::kFormatError && read.line == expected.format_error_line &&
                read.records.empty(),
            "a line without a comma is a format error at its number");
  } else {
    Require(read.outcome == Outcome::kComplete, "a file of id,text lines reads completely");
    Require(read.records.size() == expected.records.size(), "one record per non-empty line");
    for (std::size_t i = 0; i < read.records.size(); ++i)
      Require(read.records[i].id == expected.records[i].id &&
                  read.records[i].text == expected.records[i].text,
              "a record is the id before the first comma and the text after it");
    PrintEveryMessage(read.records);
  }

  // The loader, on its first call, finding the file in the given directory
  // and told yes at both legibility questions.
  fuzzing::Terminal terminal("y\ny\n" + std::string(512, '\n'));
  std::string language_code = "de";
  installer::LoadMessages(terminal.console, language_code, directory, "de");
  if (expected.format_error_line != 0) {
    Require(terminal.catalogue.MessagesLoaded() == 0, "a faulty file leaves English active");
    Require(terminal.out.str().find("Error loading message translation file \"" + file_name +
                                    "\" at line: " + std::to_string(expected.format_error_line) +
                                    "\n") != std::string::npos,
            "a faulty file is reported by name and line");
  } else {
    Require(terminal.catalogue.MessagesLoaded() == 1 &&
                terminal.catalogue.numrec() == static_cast<int>(expected.records.size()),
            "a sound file confirmed legible becomes the active table");
    terminal.console.hprintf(MessageId::kMore);
    installer::UnloadMessages(terminal.console);
    for (int id = 1; id <= 100; ++id) {
      terminal.out.str("");
      terminal.console.hprintf(static_cast<MessageId>(id));
      Require(terminal.out.str().empty(), "no text is found after unloading");
    }
  }
  return 0;
}
