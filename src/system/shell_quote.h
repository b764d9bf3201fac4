#pragma once
// Quoting for the POSIX command interpreter.

#include <string>
#include <string_view>

namespace installer {

// `text` as one word that the interpreter hands on unchanged: enclosed in
// single quotes, each single quote inside written as '\'' (close the quoted
// stretch, an escaped quote, open a new one). Never empty: "" gives ''.
std::string ShellQuote(std::string_view text);

}  // namespace installer
