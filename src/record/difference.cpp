/*
 * Turns a set of Difference bits into words for display by walking one table.
 */
#include "record/difference.h"

#include <utility>

namespace installer {

std::vector<std::string_view> DifferenceWords(unsigned differs) {
  // The table's order decides the output, not the bits' values: kSizeDiffers | kTimeDiffers gives
  // "modification time", then "size".
  static constexpr std::pair<Difference, std::string_view> kWords[] = {
      {kKindDiffers, "kind"},
      {kContentDiffers, "content"},
      {kModeDiffers, "mode"},
      {kOwnerDiffers, "owner"},
      {kGroupDiffers, "group"},
      {kTimeDiffers, "modification time"},
      {kLinkTargetDiffers, "link target"},
      {kSizeDiffers, "size"},
      {kUnreadable, "unreadable"},
  };
  std::vector<std::string_view> words;
  for (const auto& [bit, word] : kWords)
    if ((differs & bit) != 0) words.push_back(word);
  return words;
}

}  // namespace installer
