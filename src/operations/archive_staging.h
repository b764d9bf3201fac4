#pragma once
// One archive of a load, read once and staged: the installer reads the
// archive's open file from its start to its end (through gunzip when it is
// compressed), hashes it when the medium's list asks for it, reads every
// header itself, and hands /bin/tar exactly the chosen members, as one
// stream, to extract into a staging directory that nothing else reaches.
// What /bin/tar wrote there is then compared with what the installer read
// and chose.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "medium/tar_parser.h"
#include "operations/member_choice.h"

namespace installer {

class CommandRunner;

// A member the load extracts, as the installer read it.
struct StagedMember {
  TarMember member;
  std::string path;                  // below the install directory
  std::vector<std::uint16_t> runs;   // the volume runs reading the archive that extract it
  // What it is once extracted: '5' a directory, '2' a symbolic link (a
  // hard link to one too), '0' anything else.
  char kind = '0';
};

struct StagedArchive {
  std::vector<StagedMember> members;  // in archive order
  // What the staging directory holds once /bin/tar has ended, gathered
  // while the archive is read: each member's path (`member` its position
  // in `members`) and each directory above one (kind 'i', no member).
  struct Place {
    char kind;  // as StagedMember::kind, or 'i'
    std::uint32_t member;
  };
  std::unordered_map<std::string, Place, PathHash, std::equal_to<>> places;
  std::string checksum;               // 64 hexadecimal digits, when asked for
  // Why nothing of the archive may be loaded: the archive cannot be read
  // or a header is refused (`error`), or a member would be written through
  // a link or is no tree's (`refused`, naming the member); empty when all
  // is well.
  std::string error;
  std::string refused;
  // /bin/tar (or gunzip) failed and said why itself.
  bool program_failed = false;
  // A signal that stopped the read; its programs were ended and waited for.
  int signal = 0;
};

// Stages the archive open as `fd` into the directory open as `staging_fd`.
// With `checksum` every byte of the file is hashed. `chooser` decides the
// members; `progress`, if set, is told how many more bytes of the file were
// read.
StagedArchive StageArchive(CommandRunner& runner, int fd, bool compressed, bool checksum,
                           MemberChooser& chooser, int staging_fd,
                           const std::function<void(std::uint64_t)>& progress = {});

// Compares what the directory open as `staging_fd` holds with `archive`:
// every member's path there, of its kind (a regular file, a directory, a
// symbolic link to its target, a hard link to its target's file, a FIFO),
// and nothing else but the directories above them. Links
// are never followed. Returns what differs first, or an empty string. A
// signal that ends the load (held_signal.h, SignalEndingWork) stops the
// comparison at once: it is set in `signal_number` (else 0), and the result
// is then empty.
std::string CompareStaging(int staging_fd, const StagedArchive& archive, int& signal_number);

}  // namespace installer
