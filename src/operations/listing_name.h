#pragma once
// A member name as /bin/tar's verbose listing writes it: backslashes
// doubled, the usual control characters as C escapes, and every other byte
// that the current locale does not print as a three-digit octal escape.

#include <string>
#include <string_view>

namespace installer {

std::string ListingName(std::string_view name);

}  // namespace installer
