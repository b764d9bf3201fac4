#pragma once
// The built-in English message table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace installer {

struct EnglishRecord {
  std::int32_t id;
  std::string_view text;  // one line of the message, without newline
};

inline constexpr std::size_t kEnglishRecordCount = 175;

// Every line of every English message, ascending by id; the lines of one
// message are consecutive and in order.
extern const std::array<EnglishRecord, kEnglishRecordCount> kEnglishTable;

}  // namespace installer
