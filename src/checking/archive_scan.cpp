#include "checking/archive_scan.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "checksums/sha256.h"

namespace installer::checking {

namespace {

// The file's bytes on their way to libarchive, hashed as they pass.
struct Source {
  int fd = -1;
  Sha256* sha = nullptr;
  std::vector<char> buffer = std::vector<char>(1 << 17);
  int error = 0;
};

la_ssize_t ReadBlock(struct archive*, void* client, const void** block) {
  Source& source = *static_cast<Source*>(client);
  for (;;) {
    const ssize_t got = ::read(source.fd, source.buffer.data(), source.buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      source.error = errno;
      return -1;
    }
    if (source.sha != nullptr)
      source.sha->Update(source.buffer.data(), static_cast<std::size_t>(got));
    *block = source.buffer.data();
    return got;
  }
}

// `text` without trailing slashes ("tools/" and "tools" are one member to
// the extractor), assigned into `into`, whose storage is reused.
void AssignName(std::string& into, const char* text) {
  into.assign(text != nullptr ? text : "");
  while (into.size() > 1 && into.back() == '/') into.pop_back();
}

// Fills `member` from the header just read; one record serves every
// member of an archive, so its strings keep their storage.
void ReadMember(struct archive_entry* entry, Member& member) {
  AssignName(member.name, archive_entry_pathname(entry));
  member.type = archive_entry_filetype(entry);
  member.size = archive_entry_size(entry);
  member.permissions = archive_entry_perm(entry) & 07777;
  member.uid = archive_entry_uid(entry);
  member.gid = archive_entry_gid(entry);
  const char* uname = archive_entry_uname(entry);
  member.uname.assign(uname != nullptr ? uname : "");
  const char* gname = archive_entry_gname(entry);
  member.gname.assign(gname != nullptr ? gname : "");
  member.mtime = archive_entry_mtime(entry);
  const char* symlink = archive_entry_symlink(entry);
  member.symlink.assign(symlink != nullptr ? symlink : "");
  member.hardlink.clear();
  if (const char* target = archive_entry_hardlink(entry)) {
    AssignName(member.hardlink, target);
    member.type = 0;
  }
}

// The next header, as archive_read_next_header reads it, but a name that is
// not valid UTF-8 in a pax record is no fault: the reader warns that it
// cannot convert it to the locale's characters and keeps its bytes as they
// are, as GNU tar and the installer take them.
int NextHeader(struct archive* archive, struct archive_entry** entry) {
  const int status = archive_read_next_header(archive, entry);
  if (status != ARCHIVE_WARN) return status;
  const char* why = archive_error_string(archive);
  return why != nullptr && std::strstr(why, "can't be converted") != nullptr ? ARCHIVE_OK
                                                                              : status;
}

// The data of the member the archive is at.
class ArchiveData final : public MemberData {
 public:
  explicit ArchiveData(struct archive* archive) : archive_(archive) {}
  long Read(void* buffer, std::size_t size) override {
    const la_ssize_t got = archive_read_data(archive_, buffer, size);
    return got < 0 ? -1 : static_cast<long>(got);
  }

 private:
  struct archive* archive_;
};

}  // namespace

ArchiveScan ScanArchive(int fd, bool checksum,
                        const std::function<void(const Member&, MemberData&)>& visit) {
  ArchiveScan scan;
  Source source;
  source.fd = fd;
  Sha256 sha;
  if (checksum) source.sha = &sha;

  std::unique_ptr<struct archive, int (*)(struct archive*)> archive(archive_read_new(),
                                                                    archive_read_free);
  archive_read_support_format_tar(archive.get());
  archive_read_support_format_gnutar(archive.get());
  archive_read_support_filter_gzip(archive.get());
  archive_read_support_filter_compress(archive.get());
  int status = archive_read_open(archive.get(), &source, nullptr, ReadBlock, nullptr);
  ArchiveData data(archive.get());
  struct archive_entry* entry = nullptr;
  Member member;
  while (status == ARCHIVE_OK &&
         (status = NextHeader(archive.get(), &entry)) == ARCHIVE_OK) {
    scan.compressed = archive_filter_code(archive.get(), 0) != ARCHIVE_FILTER_NONE;
    ReadMember(entry, member);
    visit(member, data);
  }
  if (status != ARCHIVE_EOF) {
    scan.error = source.error != 0 ? std::strerror(source.error)
                 : archive_error_string(archive.get()) != nullptr
                     ? archive_error_string(archive.get())
                     : "not a tar archive";
  }
  // The checksum covers the whole file, also what follows the archive's end.
  if (checksum && source.error == 0) {
    const void* block = nullptr;
    while (ReadBlock(archive.get(), &source, &block) > 0) {
    }
    if (source.error != 0)
      scan.error = std::strerror(source.error);
    else
      scan.checksum = sha.HexDigest();
  }
  return scan;
}

}  // namespace installer::checking
