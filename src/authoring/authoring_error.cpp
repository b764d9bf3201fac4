/*
 * Puts the place of a fault, or the tool's name, in front of a message and returns the finished
 * exception; throwing it is left to the caller. SystemError goes through ToolError, so both share
 * one prefix.
 */
#include "authoring/authoring_error.h"

#include <cstring>

namespace installer::authoring {

AuthoringError LineError(const std::string& file, int line, const std::string& message) {
  return AuthoringError(file + ":" + std::to_string(line) + ": " + message);
}

AuthoringError FileError(const std::string& file, const std::string& message) {
  return AuthoringError(file + ": " + message);
}

AuthoringError ToolError(const std::string& message) {
  return AuthoringError("mkmedium: " + message);
}

AuthoringError SystemError(const std::string& what, int error_number) {
  return ToolError(what + ": " + std::strerror(error_number));
}

}  // namespace installer::authoring
