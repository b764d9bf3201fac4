#pragma once
// One read of an archive of the medium, before anything is extracted from
// it: its members, and its SHA-256 checksum when the medium's checksum list
// asks for one.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "medium/tar_parser.h"

namespace installer {

class CommandRunner;

struct ArchiveContents {
  std::vector<TarMember> members;  // in archive order
  std::string checksum;            // 64 hexadecimal digits, when asked for
  // Why the archive cannot be read as /bin/tar would read it (damaged,
  // truncated, gunzip failed); empty when it can.
  std::string error;
};

// Reads the archive open as `fd` once from its start (gunzip -c decompresses
// it when `compressed`, started through `runner`). With `checksum` every byte
// of the file is hashed; without, the data of a plain archive's members is
// passed over. `cancel` stops the read early (with an error). `progress`, if
// set, is told how many more bytes of the file were read.
ArchiveContents ReadArchive(CommandRunner& runner, int fd, bool compressed, bool checksum,
                            const std::atomic<bool>& cancel,
                            const std::function<void(std::uint64_t)>& progress = {});

}  // namespace installer
