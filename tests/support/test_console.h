#pragma once
// An in-process console: answers from a string, output into strings, the
// English table active.

#include <sstream>
#include <string>

#include "messages/catalogue.h"
#include "messages/console.h"

namespace testing_support {

struct TestConsole {
  explicit TestConsole(const std::string& answers = "") : in(answers) {
    catalogue.UseEnglish();
  }
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  installer::Catalogue catalogue;
  installer::Console console{in, out, err, catalogue};
};

}  // namespace testing_support
