#pragma once
// Large media for the benchmarks.

#include <string>
#include <vector>

namespace bench {

// One table-of-contents entry line in its columns.
std::string EntryLine(int module, char kind, char flag, const std::string& title,
                      const std::string& volume, long size, const std::string& path);
std::string HeaderLine(int module, char flag, const std::string& title);

struct LoadMedium {
  std::string medium;                             // directory with 01.toc and archives
  std::vector<std::vector<std::string>> members;  // per volume, in order
  std::vector<std::string> archives;              // per volume, the plain archive path
};

// `files` small files in `volumes` volumes (one module, `packages`
// optional packages of equal size per volume), written below `root`:
// staging tree, table of contents and tar archives (gzip-compressed as
// VVtar.z when `gzip`).
LoadMedium MakeLoadMedium(const std::string& root, int files, int volumes, bool gzip,
                          int packages = 1);

// `files` files of `file_size` bytes in two archives (volumes 02 and 03,
// half each), whose table of contents takes them in `runs` volume runs
// that alternate between the two, each run its own optional package.
LoadMedium MakeAlternatingMedium(const std::string& root, int files, int runs, bool gzip,
                                 int file_size);

// A table of contents of `entries` file entries spread over `modules`
// modules (every module's header flagged 'A', ten entries per optional
// package), written to `toc`; when `install` is not empty, every entry's
// file is created below it.
void MakeVerifyMedium(const std::string& toc, int entries, int modules, const std::string& install);

// A product's staging tree of about `files` files below `root`: text-like
// content that compresses as source and documentation do, of mixed sizes
// (mostly a few KB, some of tens of KB, a few of megabytes; about 60 KB
// on average), in nested directories under "lib" (about two thirds of the
// bytes) and "share" (the rest). The same `files` always makes the same
// tree. Returns the bytes written.
long MakeProductTree(const std::string& root, int files);

}  // namespace bench
