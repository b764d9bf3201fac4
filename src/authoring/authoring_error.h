#pragma once
// The one kind of failure of the authoring tool: its text is the whole line
// printed on the error stream, naming the manifest line where there is one.

#include <stdexcept>
#include <string>

namespace installer::authoring {

class AuthoringError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "FILE:LINE: MESSAGE", for a fault of one manifest line.
AuthoringError LineError(const std::string& file, int line, const std::string& message);
// "FILE: MESSAGE", for a fault of the manifest as a whole.
AuthoringError FileError(const std::string& file, const std::string& message);
// "mkmedium: MESSAGE", for a fault outside the manifest.
AuthoringError ToolError(const std::string& message);
// ToolError with ": " and the system's error text for `error_number`.
AuthoringError SystemError(const std::string& what, int error_number);

}  // namespace installer::authoring
