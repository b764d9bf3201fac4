/*
 * Makes the English table active whatever language, directory or locale is passed; unloading
 * straight after that changes nothing in the catalogue.
 */
#include "messages/translation.h"

#include "messages/console.h"

namespace installer {

void LoadMessages(Console& console, std::string& /*language_code*/,
                  const std::string& /*directory*/,
                  const std::string& /*locale_name*/) {
  console.catalogue().UseEnglish();
}

void UnloadMessages(Console& console) { console.catalogue().Unload(); }

}  // namespace installer
