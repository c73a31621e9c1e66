// Small helpers shared by the level tests.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "level/trlevel.h"
#include "tests/support/fixtures.h"

using Bytes = std::vector<uint8_t>;

inline uint8_t LoadBytes(ruvik::Ttrlevel& level, const Bytes& file, const std::string& name) {
  return level.LoadFromMemory(file.data(), file.size(), name);
}

// TR4 and TRC fixtures, small and large: 8 textiles make 2 MiB of 32-bit
// textiles, enough for their chunks to be inflated and hashed side by side.
struct ChunkedFixture {
  int code;
  int textiles;
  Bytes file;
  std::string name;
};
inline std::vector<ChunkedFixture> ChunkedFixtures() {
  std::vector<ChunkedFixture> all;
  for (const int code : {ruvik::kTR4, ruvik::kTRC}) {
    for (const int textiles : {1, 8}) {
      fixture::Options options;
      options.textiles = textiles;
      all.push_back({code, textiles, fixture::MakeLevel(code, options), fixture::FileName(code)});
    }
  }
  return all;
}

inline void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), data.size());
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder, removed with everything in it.
struct TempDir {
  std::string path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ruvik-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::vector<std::string> Files() const { return ListOf(path); }
  // The sorted names in a folder.
  static std::vector<std::string> ListOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

struct RecordingProgress : ruvik::LevelProgress {
  std::vector<int> values;
  void SetProgress(int percent) override { values.push_back(percent); }
};

// The folder of real level files beside the project, or "" when absent.
inline std::string RealLevelsDir() {
  const std::string dir = RUVIK_SHARED_LEVELS;
  return std::filesystem::is_directory(dir) ? dir : "";
}

// Every real level file of that folder, sorted; none when it is absent.
inline std::vector<std::string> AllRealLevels() {
  std::vector<std::string> files;
  const std::string dir = RealLevelsDir();
  if (dir.empty()) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The largest real level file by size; "" when the folder is absent.
inline std::string LargestRealLevel() {
  std::string best;
  uintmax_t most = 0;
  for (const std::string& file : AllRealLevels()) {
    const uintmax_t size = std::filesystem::file_size(file);
    if (size > most) most = size, best = file;
  }
  return best;
}

// Calls visit(file, level) for every real level that loads; the others are
// passed over.
template <typename Visit>
void ForEachRealLevel(Visit visit) {
  for (const std::string& file : AllRealLevels()) {
    ruvik::Ttrlevel level;
    try {
      if (level.Load(file) != 0) continue;
    } catch (const std::exception&) {
      continue;
    }
    visit(file, static_cast<const ruvik::Ttrlevel&>(level));
  }
}

// The real level whose loaded content scores highest by `score`; "" when
// none loads.
template <typename Score>
std::string BestRealLevel(Score score) {
  std::string best;
  long long most = -1;
  ForEachRealLevel([&](const std::string& file, const ruvik::Ttrlevel& level) {
    const long long value = score(level);
    if (value > most) most = value, best = file;
  });
  return best;
}

// memcmp of the first `bytes` bytes of two arrays that may be empty.
inline bool SameBytes(const void* a, const void* b, size_t bytes) {
  return bytes == 0 || std::memcmp(a, b, bytes) == 0;
}
