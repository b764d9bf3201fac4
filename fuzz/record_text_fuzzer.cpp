// The record's text as a round trip and as untrusted input: whatever bytes
// a title, a link target or a path holds, the record written with them
// reads back the same; and any text given to the reader is either a record
// that writes back to a record of the same content, or a named problem.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "fuzz_support.h"
#include "record/field_escape.h"
#include "record/record_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzzing::AsText(data, size);

  const std::string field = installer::EscapeField(text);
  for (char c : field)
    fuzzing::Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f,
                     "an escaped field holds no control character");
  fuzzing::Require(installer::UnescapeField(field) == std::string(text),
                   "an escaped field unescapes to the text");

  installer::Record record;
  installer::RecordedPackage package;
  package.key = {std::string(text), std::string(text.substr(0, text.size() / 2))};
  package.product = std::string(text);
  package.medium = std::string(64, 'a');
  installer::PathEntry link;
  link.kind = installer::PathKind::kLink;
  link.path = installer::NormalPath(text);
  link.link_target = text.empty() ? "x" : std::string(text);
  link.size = link.link_target.size();
  if (link.path.find("..") == std::string::npos) package.paths.push_back(link);
  record.packages.push_back(package);
  const auto read = installer::ParseRecord(installer::RecordText(record));
  fuzzing::Require(std::holds_alternative<installer::Record>(read) &&
                       std::get<installer::Record>(read) == record,
                   "a record written reads back the same");

  const auto parsed = installer::ParseRecord(text);
  if (const auto* found = std::get_if<installer::Record>(&parsed)) {
    const auto again = installer::ParseRecord(installer::RecordText(*found));
    fuzzing::Require(std::holds_alternative<installer::Record>(again) &&
                         std::get<installer::Record>(again) == *found,
                     "a record read writes back to the same record");
  } else {
    fuzzing::Require(!std::get<installer::RecordProblem>(parsed).why.empty(),
                     "a text that is no record has its problem named");
  }
  return 0;
}
