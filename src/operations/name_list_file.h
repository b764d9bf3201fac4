#pragma once
// The name list file: hands the member names of a volume run too long for
// one command text to the extractor. It lies among the working files.

#include <string>
#include <vector>

namespace installer {

// The list file's name among the working files.
inline constexpr char kNameListLeaf[] = "names";

// The list file's path in the private working directory.
std::string NameListPath(const std::string& working_directory);

// Writes `names` to a new file at `path`, each followed by a NUL byte,
// readable by the owner alone, through the private directory's descriptor
// when `path` lies in it. Returns false when any step fails (no space,
// an I/O error, ...); `error` then holds the system's error text and the
// file is gone.
bool WriteNameList(const std::string& path, const std::vector<std::string>& names,
                   std::string& error);

// Deletes the list file; one that is not there is no error.
void RemoveNameList(const std::string& path);

}  // namespace installer
