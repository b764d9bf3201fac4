#pragma once
// An in-process console: answers from a string, output into strings, the
// English table active unless asked otherwise (a fresh start, before any
// translation was looked for).

#include <sstream>
#include <string>

#include "console/console.h"
#include "messages/catalogue.h"

namespace testing_support {

struct TestConsole {
  explicit TestConsole(const std::string& answers = "", bool english_active = true) : in(answers) {
    if (english_active) catalogue.UseEnglish();
  }
  // The answers not read yet.
  std::string Unread() {
    std::ostringstream rest;
    rest << in.rdbuf();
    return rest.str();
  }
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  installer::Catalogue catalogue;
  installer::Console console{in, out, err, catalogue};
};

}  // namespace testing_support
