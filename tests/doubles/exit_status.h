#pragma once
// What an orderly exit requested, seen from a test.

#include <functional>

#include "console/exit.h"

namespace testing_support {

// The status `operation` left through the orderly exit with, or -1 when it
// returned.
inline int ExitStatusOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const installer::ExitRequest& request) {
    return request.status;
  }
  return -1;
}

}  // namespace testing_support
