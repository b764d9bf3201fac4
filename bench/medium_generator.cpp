#include "medium_generator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "doubles/child_process.h"

namespace fs = std::filesystem;

namespace bench {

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
}  // namespace

LoadMedium MakeLoadMedium(const std::string& root, int files, int volumes, bool gzip,
                          int packages) {
  LoadMedium result;
  const fs::path staging = fs::path(root) / "staging";
  result.medium = (fs::path(root) / "medium").string();
  fs::create_directories(result.medium);
  std::ofstream toc(fs::path(result.medium) / "01.toc");
  toc << "   Benchmark medium\n" << HeaderLine(1, 'A', "Everything");
  result.members.resize(volumes);
  for (int v = 0; v < volumes; ++v) {
    char volume[32];
    std::snprintf(volume, sizeof volume, "%02d", v + 1);
    const std::string directory = "vol" + std::string(volume);
    fs::create_directories(staging / directory);
    const int count = files / volumes;
    for (int i = 0; i < count; ++i) {
      const std::string path = directory + "/file" + std::to_string(i) + ".dat";
      const std::string content = "file " + std::to_string(i) + " of volume " + volume + "\n";
      Touch(staging / path, content);
      const int package = i * packages / count;
      const bool first = i == 0 || (i - 1) * packages / count != package;
      toc << EntryLine(1, 'F', first ? 'O' : '*',
                       "Volume " + std::string(volume) + " part " + std::to_string(package), volume,
                       static_cast<long>(content.size()), path);
      result.members[v].push_back(path);
    }
    const fs::path list = fs::path(root) / ("list" + std::string(volume));
    {
      std::ofstream out(list);
      for (const std::string& m : result.members[v]) out << m << '\n';
    }
    const std::string archive = (fs::path(result.medium) / (std::string(volume) + ".tar")).string();
    Check(
        {"/bin/tar", "-cf", archive, "--no-recursion", "-C", staging.string(), "-T", list.string()},
        root, "tar");
    result.archives.push_back(archive);
    if (gzip) {
      Check({"/bin/sh", "-c",
             "gzip -1 -n -c '" + archive + "' > '" + result.medium + "/" + volume + "tar.z'"},
            root, "gzip");
    }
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
    const int v = run % 2;
    const std::string volume = v == 0 ? "02" : "03";
    const std::string directory = "run" + std::to_string(run);
    fs::create_directories(staging / directory);
    for (int i = 0; i < per_run; ++i) {
      const std::string path = directory + "/file" + std::to_string(i) + ".dat";
      std::string content = "file " + std::to_string(i) + " of run " + std::to_string(run) + "\n";
      content.resize(static_cast<std::size_t>(file_size), '.');
      Touch(staging / path, content);
      toc << EntryLine(1, 'F', i == 0 ? 'O' : '*', "Run " + std::to_string(run), volume,
                       static_cast<long>(content.size()), path);
      result.members[static_cast<std::size_t>(v)].push_back(path);
    }
  }
  for (int v = 0; v < 2; ++v) {
    const std::string volume = v == 0 ? "02" : "03";
    const fs::path list = fs::path(root) / ("list" + volume);
    {
      std::ofstream out(list);
      for (const std::string& m : result.members[static_cast<std::size_t>(v)]) out << m << '\n';
    }
    const std::string archive = (fs::path(result.medium) / (volume + ".tar")).string();
    Check(
        {"/bin/tar", "-cf", archive, "--no-recursion", "-C", staging.string(), "-T", list.string()},
        root, "tar");
    result.archives.push_back(archive);
    if (gzip) {
      Check({"/bin/sh", "-c",
             "gzip -1 -n -c '" + archive + "' > '" + result.medium + "/" + volume + "tar.z'"},
            root, "gzip");
    }
  }
  return result;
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
    if (!install.empty()) fs::create_directories(fs::path(install) / directory);
    const int count = m == modules ? entries - made : per_module;
    for (int i = 0; i < count; ++i, ++made) {
      const std::string path = directory + "/f" + std::to_string(i);
      const int package = i / 10;
      toc << EntryLine(m, 'F', i % 10 == 0 ? 'O' : '*', "Package " + std::to_string(package), "01",
                       100, path);
      if (!install.empty()) Touch(fs::path(install) / path, "");
    }
  }
}

}  // namespace bench
