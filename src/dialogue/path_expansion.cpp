#include "dialogue/path_expansion.h"

namespace installer {

std::string part3full(const std::string& path,
                      const std::optional<std::string>& /*plxpwd*/,
                      const std::optional<std::string>& /*home*/,
                      SystemQuery& /*system*/) {
  return path;
}

}  // namespace installer
