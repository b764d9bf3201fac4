/*
 * Builds the inputs of the benchmarks: media with a table of contents, mostly with tar archives,
 * and a product tree of random words. The two builders that make archives write each file to a
 * staging tree and its line to the table in the same loop, then pack the members in that order, so
 * sizes and order agree between table and archive. The contents depend on the arguments alone,
 * since the random generator starts from a fixed state.
 */
#include "medium_generator.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "doubles/child_process.h"

namespace fs = std::filesystem;

namespace bench {

// Lays out fixed columns: the title is cut or padded to 54 bytes and the volume to 2, and the size
// is padded to 12. With a two-digit module and a size of at most 12 digits the path therefore
// starts after exactly 80 characters. It is appended outside the buffer, so its length is not
// limited.
std::string EntryLine(int module, char kind, char flag, const std::string& title,
                      const std::string& volume, long size, const std::string& path) {
  char prefix[128];
  std::snprintf(prefix, sizeof prefix, "%02d %c %c %-54.54s    %-2.2s %-12ld", module, kind, flag,
                title.c_str(), volume.c_str(), size);
  return prefix + path + "\n";
}

std::string HeaderLine(int module, char flag, const std::string& title) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%02d * %c ", module, flag);
  return prefix + title + "\n";
}

namespace {
void Touch(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// Runs argv in `directory`; throws unless it ends with status 0.
void Check(const std::vector<std::string>& argv, const std::string& directory,
           const std::string& what) {
  testing_support::ChildCall call;
  call.argv = argv;
  call.directory = directory;
  if (testing_support::RunChild(call).status != 0) throw std::runtime_error(what + " failed");
}

// Writes the archive of `volume` holding `members` of `staging` onto
// `result`'s medium (and its gzip-compressed copy with `gzip`), and adds
// it to `result.archives`.
void WriteVolume(const std::string& root, const fs::path& staging, const std::string& volume,
                 const std::vector<std::string>& members, bool gzip, LoadMedium& result) {
  // The members go through a list file because many thousands of paths could exceed the limit on a
  // command line.
  const fs::path list = fs::path(root) / ("list" + volume);
  {
    std::ofstream out(list);
    for (const std::string& m : members) out << m << '\n';
  }
  const std::string archive = (fs::path(result.medium) / (volume + ".tar")).string();
  // -C comes before -T so that the listed names are found under staging, and --no-recursion keeps
  // the archive to exactly the names listed.
  Check({"/bin/tar", "-cf", archive, "--no-recursion", "-C", staging.string(), "-T", list.string()},
        root, "tar");
  result.archives.push_back(archive);
  if (gzip) {
    // -c leaves the plain archive in place, which result.archives still names; -n keeps the file
    // name and time out of the compressed copy.
    Check({"/bin/sh", "-c",
           "gzip -1 -n -c '" + archive + "' > '" + result.medium + "/" + volume + "tar.z'"},
          root, "gzip");
  }
}
}  // namespace

LoadMedium MakeLoadMedium(const std::string& root, int files, int volumes, bool gzip,
                          int packages) {
  LoadMedium result;
  const fs::path staging = fs::path(root) / "staging";
  result.medium = (fs::path(root) / "medium").string();
  fs::create_directories(result.medium);
  // Closed, and so flushed, when the function returns; the table is complete before a caller
  // starts a program on the medium.
  std::ofstream toc(fs::path(result.medium) / "01.toc");
  toc << "   Benchmark medium\n" << HeaderLine(1, 'A', "Everything");
  result.members.resize(volumes);
  for (int v = 0; v < volumes; ++v) {
    char volume[32];
    std::snprintf(volume, sizeof volume, "%02d", v + 1);
    const std::string directory = "vol" + std::string(volume);
    fs::create_directories(staging / directory);
    // A remainder is dropped: 20000 files in 5 volumes give 4000 each, but 11 in 5 would give 10
    // in all. Callers that count installed files need a multiple.
    const int count = files / volumes;
    for (int i = 0; i < count; ++i) {
      const std::string path = directory + "/file" + std::to_string(i) + ".dat";
      const std::string content = "file " + std::to_string(i) + " of volume " + volume + "\n";
      Touch(staging / path, content);
      // Splits the volume into nearly equal, consecutive packages. With 3000 files and 10
      // packages, members 0 to 299 get package 0 and member 300 starts package 1.
      const int package = i * packages / count;
      // A member opens a package when its number differs from that of the member before; it is
      // flagged O and the rest *.
      const bool first = i == 0 || (i - 1) * packages / count != package;
      toc << EntryLine(1, 'F', first ? 'O' : '*',
                       "Volume " + std::string(volume) + " part " + std::to_string(package), volume,
                       static_cast<long>(content.size()), path);
      result.members[v].push_back(path);
    }
    WriteVolume(root, staging, volume, result.members[v], gzip, result);
  }
  return result;
}

LoadMedium MakeAlternatingMedium(const std::string& root, int files, int runs, bool gzip,
                                 int file_size) {
  LoadMedium result;
  const fs::path staging = fs::path(root) / "staging";
  result.medium = (fs::path(root) / "medium").string();
  fs::create_directories(result.medium);
  std::ofstream toc(fs::path(result.medium) / "01.toc");
  toc << "   Alternating benchmark medium\n" << HeaderLine(1, 'A', "Everything");
  result.members.resize(2);
  const int per_run = files / runs;
  for (int run = 0; run < runs; ++run) {
    // Even runs go to volume 02 and odd ones to 03, so the archive changes at every run of the
    // table. Index 0 of members and archives thus stands for volume 02, not 01.
    const int v = run % 2;
    const std::string volume = v == 0 ? "02" : "03";
    const std::string directory = "run" + std::to_string(run);
    fs::create_directories(staging / directory);
    for (int i = 0; i < per_run; ++i) {
      const std::string path = directory + "/file" + std::to_string(i) + ".dat";
      std::string content = "file " + std::to_string(i) + " of run " + std::to_string(run) + "\n";
      // Pads with dots, or cuts, to exactly file_size bytes.
      content.resize(static_cast<std::size_t>(file_size), '.');
      Touch(staging / path, content);
      toc << EntryLine(1, 'F', i == 0 ? 'O' : '*', "Run " + std::to_string(run), volume,
                       static_cast<long>(content.size()), path);
      result.members[static_cast<std::size_t>(v)].push_back(path);
    }
  }
  // Packed only after all runs are staged, because each archive gathers files from every second
  // run.
  for (int v = 0; v < 2; ++v) {
    const std::string volume = v == 0 ? "02" : "03";
    WriteVolume(root, staging, volume, result.members[static_cast<std::size_t>(v)], gzip, result);
  }
  return result;
}

namespace {

// A small generator of its own, so that the tree is the same with every
// standard library.
class Random {
 public:
  // A xorshift step: it never reaches zero from a nonzero state, while a zero state would stay
  // zero for good.
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // A number in [low, high].
  long Between(long low, long high) {
    // Needs low <= high. Between(2, 12) takes the draw modulo 11, giving 0 to 10, and adds 2.
    return low + static_cast<long>(Next() % static_cast<std::uint64_t>(high - low + 1));
  }

 private:
  std::uint64_t state_ = 0x9e3779b97f4a7c15u;
};

// Words of 2 to 12 letters; the first few are drawn far more often, as in
// a language or a program.
std::vector<std::string> Vocabulary(Random& random) {
  std::vector<std::string> words;
  for (int i = 0; i < 4000; ++i) {
    std::string word;
    const long length = random.Between(2, 12);
    for (long c = 0; c < length; ++c) word += static_cast<char>('a' + random.Between(0, 25));
    words.push_back(word);
  }
  return words;
}

const std::string& Word(const std::vector<std::string>& words, Random& random) {
  // The square of a uniform draw favours the front of the list.
  const double u = static_cast<double>(random.Next() % 1000000) / 1000000.0;
  // u stays below 1, so the index stays inside the list. A draw of 0.5 gives 0.25 * 4000 = 1000:
  // half of all draws fall on the first quarter of the words.
  return words[static_cast<std::size_t>(u * u * static_cast<double>(words.size()))];
}

std::string TextOf(long size, const std::vector<std::string>& words, Random& random) {
  std::string text;
  text.reserve(static_cast<std::size_t>(size) + 128);
  while (static_cast<long>(text.size()) < size) {
    text.append(static_cast<std::size_t>(random.Between(0, 4)) * 2, ' ');
    const long count = random.Between(2, 12);
    for (long w = 0; w < count; ++w) {
      if (w > 0) text += ' ';
      text += Word(words, random);
    }
    text += random.Between(0, 3) == 0 ? ";\n" : "\n";
  }
  // The last line usually runs past the requested size; cutting it makes the file length exact,
  // which the byte total of MakeProductTree relies on.
  text.resize(static_cast<std::size_t>(size));
  return text;
}

}  // namespace

long MakeProductTree(const std::string& root, int files) {
  // One generator serves the vocabulary and then every file in turn, so adding or moving a single
  // draw changes all files after it.
  Random random;
  const std::vector<std::string> words = Vocabulary(random);
  long bytes = 0;
  const int per_directory = 60;
  for (int i = 0; i < files; ++i) {
    const int directory = i / per_directory;
    // Two directories of "lib" for each one of "share".
    const std::string top = directory % 3 == 2 ? "share" : "lib";
    // File 130 falls in directory 130 / 60 = 2 and lands in share/group0/part2; eight directories
    // share a group.
    const fs::path parent = fs::path(root) / top / ("group" + std::to_string(directory / 8)) /
                            ("part" + std::to_string(directory));
    // The first of each 60 files creates the directory that the other 59 are written to.
    if (i % per_directory == 0) fs::create_directories(parent);
    const long kind = random.Between(0, 99);
    // About 70% of the files are small, 27% medium and 3% large, yet the large ones hold roughly
    // two thirds of the bytes.
    const long size = kind < 70   ? random.Between(200, 8000)
                      : kind < 97 ? random.Between(8000, 120000)
                                  : random.Between(500000, 2500000);
    Touch(parent / ("file" + std::to_string(i) + ".txt"), TextOf(size, words, random));
    bytes += size;
  }
  return bytes;
}

void MakeVerifyMedium(const std::string& toc_path, int entries, int modules,
                      const std::string& install) {
  std::ofstream toc(toc_path);
  toc << "   Verification benchmark\n";
  const int per_module = entries / modules;
  int made = 0;
  for (int m = 1; m <= modules; ++m) {
    toc << HeaderLine(m, 'A', "Module " + std::to_string(m));
    const std::string directory = "m" + std::to_string(m);
    // An empty install path asks for the table alone, with no directories or files.
    if (!install.empty()) fs::create_directories(fs::path(install) / directory);
    // The last module takes the remainder so that the total is exact: 100000 entries over 99
    // modules give 1010 each and 1020 in the last.
    const int count = m == modules ? entries - made : per_module;
    for (int i = 0; i < count; ++i, ++made) {
      const std::string path = directory + "/f" + std::to_string(i);
      // Packages hold ten entries, and their numbers start again at 0 in each module.
      const int package = i / 10;
      toc << EntryLine(m, 'F', i % 10 == 0 ? 'O' : '*', "Package " + std::to_string(package), "01",
                       100, path);
      if (!install.empty()) Touch(fs::path(install) / path, "");
    }
  }
}

}  // namespace bench
