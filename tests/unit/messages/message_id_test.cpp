/*
 * Ties the named message identifiers to the English table in both directions, then checks that an
 * identifier picked by mode leads to the text for that mode. The table is reduced to a set of
 * numbers for the first two checks and to joined text for the last.
 */
#include "messages/message_id.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "messages/english_table.h"

namespace installer {
namespace {

struct Named {
  const char* name;
  int number;
};

// Expands the identifier list into pairs, where #name keeps the spelling that a failure report
// needs.
constexpr Named kNames[] = {
#define INSTALLER_NAMED(name, number) {#name, number},
    INSTALLER_MESSAGE_IDS(INSTALLER_NAMED)
#undef INSTALLER_NAMED
};

std::set<int> EnglishNumbers() {
  std::set<int> numbers;
  for (const EnglishRecord& record : kEnglishTable) numbers.insert(record.id);
  return numbers;
}

// Joins the message's lines in table order. A number the table lacks gives an empty string, in
// which no mode word is found.
std::string EnglishText(MessageId id) {
  std::string text;
  for (const EnglishRecord& record : kEnglishTable)
    if (record.id == Number(id)) text += std::string(record.text) + '\n';
  return text;
}

TEST(MessageId, EveryNamedMessageIsInTheEnglishTable) {
  const std::set<int> english = EnglishNumbers();
  for (MessageId id : kNamedMessages)
    EXPECT_TRUE(english.count(Number(id))) << "message " << Number(id);
}

TEST(MessageId, EveryMessageHasOneNameAndEveryNameOneMessage) {
  std::map<int, std::string> names;
  for (const Named& named : kNames) {
    // On a duplicate number emplace keeps the earlier entry and returns it, so first->second is
    // the name that came before.
    const auto [first, added] = names.emplace(named.number, named.name);
    EXPECT_TRUE(added) << named.name << " and " << first->second << " share " << named.number;
  }
  for (int number : EnglishNumbers())
    EXPECT_TRUE(names.count(number)) << "message " << number << " has no name";
}

// A family chosen by mode must hold its texts in the order load, verify,
// remove: each text names its own mode.
TEST(MessageId, FamiliesChosenByModeFollowTheModes) {
  const MessageId families[] = {
      MessageId::kInstallHelpLoad, MessageId::kChosenLoad,      MessageId::kPackagePromptLoad,
      MessageId::kPackageHelpLoad, MessageId::kProductHelpLoad, MessageId::kProductPromptLoad,
  };
  // Stems, so that "verify" and "verifying" both match; the search is case-sensitive.
  const char* const words[] = {"load", "verif", "remov"};
  for (MessageId family : families) {
    for (int mode = 1; mode <= 3; ++mode) {
      const std::string text = EnglishText(ForMode(family, mode));
      EXPECT_NE(text.find(words[mode - 1]), std::string::npos)
          << "message " << Number(family) << " in mode " << mode << ": " << text;
    }
  }
}

}  // namespace
}  // namespace installer
