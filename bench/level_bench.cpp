// Load and Save of the largest real level of each generation and of
// generated large levels, with the baselines the targets compare against:
// reading the file into memory (TR1-TR3) and zlib alone inflating the
// file's chunks (TR4/TRC). Peak memory during Load is reported as a ratio
// to the level's uncompressed size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "level/generate.h"
#include "level/trlevel.h"
#include "level/zfile.h"
#include "tests/support/allocation_counter.h"

namespace {

using ruvik::Bytes;
using ruvik::Ttrlevel;

Bytes ReadWhole(const std::string& path) {
  ruvik::TZfile f;
  f.Assign(path);
  f.OpenRead(1);
  return Bytes(f.Data(), f.Data() + f.Size());
}

// The largest file of each generation folder.
std::map<std::string, std::string> LargestRealLevels() {
  std::map<std::string, std::string> largest;
  const std::filesystem::path dir = RUVIK_SHARED_LEVELS;
  if (!std::filesystem::is_directory(dir)) return largest;
  for (const auto& gen : std::filesystem::directory_iterator(dir)) {
    if (!gen.is_directory()) continue;
    uintmax_t best = 0;
    for (const auto& f : std::filesystem::directory_iterator(gen.path())) {
      if (f.is_regular_file() && f.file_size() > best) {
        best = f.file_size();
        largest[gen.path().filename()] = f.path().string();
      }
    }
  }
  return largest;
}

// The level's uncompressed size: the file for TR1-TR3; inflated chunks plus
// the plain parts for TR4/TRC.
size_t UncompressedSize(const Ttrlevel& l, size_t fileSize) {
  if (l.LevelVersion <= ruvik::kTR3) return fileSize;
  size_t n =
      l.textiles32.size() + l.textiles16.size() + l.texturesMisc.size() + l.SampleData.size();
  n += l.LevelVersion == ruvik::kTR4 ? l.levelDataSize : l.levelDataSize + 40;
  return n;
}

void Load(benchmark::State& state, std::string path) {
  Ttrlevel probe;
  probe.Load(path);
  const size_t uncompressed = UncompressedSize(probe, std::filesystem::file_size(path));
  size_t worst = 0;
  for (auto _ : state) {
    worst = std::max(worst, allocation::PeakDuring([&] {
                       Ttrlevel l;
                       benchmark::DoNotOptimize(l.Load(path));
                     }));
  }
  state.counters["peak_memory_ratio"] = double(worst) / double(uncompressed);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(uncompressed));
}

void ReadFileOnly(benchmark::State& state, std::string path) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadWhole(path));
}

// zlib alone inflating every compressed chunk of a TR4/TRC file, into
// buffers of the sizes the file states.
void InflateChunks(benchmark::State& state, std::string path) {
  const Bytes file = ReadWhole(path);
  const bool trc = path.ends_with(".trc") || path.ends_with(".TRC");
  struct Chunk {
    size_t at, packed, size;
  };
  std::vector<Chunk> chunks;
  size_t at = 10;
  for (int i = 0; i < (trc ? 3 : 4); ++i) {
    uint32_t size, packed;
    std::memcpy(&size, file.data() + at, 4);
    std::memcpy(&packed, file.data() + at + 4, 4);
    chunks.push_back({at + 8, packed, size});
    at += 8 + packed;
  }
  for (auto _ : state) {
    for (const Chunk& c : chunks) {
      Bytes out(c.size);
      uLongf len = c.size;
      uncompress(out.data(), &len, file.data() + c.at, c.packed);
      benchmark::DoNotOptimize(out.data());
    }
  }
}

void Save(benchmark::State& state, std::string path) {
  Ttrlevel l;
  l.Load(path);
  const std::string name = std::filesystem::path(path).filename();
  for (auto _ : state) benchmark::DoNotOptimize(l.SaveToMemory(name));
}

// A scratch file beside the system's temporary files, removed afterwards.
struct ScratchFile {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("ruvik-bench-" + std::to_string(::getpid()) + ".lvl"))
                         .string();
  ~ScratchFile() { std::filesystem::remove(path); }
};

// An unedited level saved to disk (temporary file, fsync, rename).
void SaveToDisk(benchmark::State& state, std::string path) {
  Ttrlevel l;
  l.Load(path);
  ScratchFile out;
  for (auto _ : state) l.Save(out.path);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

// The baseline: a plain write of the level's bytes, with (range 1) or
// without (range 0) an fsync before closing.
void PlainWrite(benchmark::State& state, std::string path) {
  const Bytes bytes = ReadWhole(path);
  ScratchFile out;
  for (auto _ : state) {
    const int fd = ::open(out.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    if (state.range(0)) ::fsync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Generated levels: 300 rooms near the room capacities.
ruvik::GenerateOptions Large(int32_t code) {
  ruvik::GenerateOptions o;
  o.code = code;
  o.rooms = 300;
  o.vertices = 1400;
  o.rectangles = 1900;
  o.triangles = 1200;
  o.sectorsX = 20;
  o.sectorsZ = 20;
  o.statics = 20;
  o.lights = 20;
  o.items = 2000;
  o.textiles = 8;
  return o;
}

std::string ExtensionOf(int32_t code) {
  switch (code) {
    case ruvik::kTR1:
      return ".phd";
    case ruvik::kTR4:
      return ".tr4";
    case ruvik::kTRC:
      return ".trc";
    default:
      return ".tr2";
  }
}

void LoadGenerated(benchmark::State& state) {
  const int32_t code = static_cast<int32_t>(state.range(0));
  Ttrlevel g = ruvik::GenerateLevel(Large(code));
  const std::string name = "large" + ExtensionOf(code);
  const Bytes file = g.SaveToMemory(name);
  size_t worst = 0;
  Ttrlevel probe;
  probe.LoadFromMemory(file.data(), file.size(), name);
  const size_t uncompressed = UncompressedSize(probe, file.size());
  for (auto _ : state) {
    worst = std::max(worst, allocation::PeakDuring([&] {
                       Ttrlevel l;
                       benchmark::DoNotOptimize(l.LoadFromMemory(file.data(), file.size(), name));
                     }));
  }
  // LoadFromMemory copies the bytes once, as Load reads the file once.
  state.counters["peak_memory_ratio"] = double(worst) / double(uncompressed);
  state.counters["file_MB"] = double(file.size()) / 1e6;
}

void SaveGenerated(benchmark::State& state) {
  const int32_t code = static_cast<int32_t>(state.range(0));
  Ttrlevel g = ruvik::GenerateLevel(Large(code));
  const std::string name = "large" + ExtensionOf(code);
  for (auto _ : state) benchmark::DoNotOptimize(g.SaveToMemory(name));
}

BENCHMARK(LoadGenerated)
    ->Arg(ruvik::kTR1)
    ->Arg(ruvik::kTR2)
    ->Arg(ruvik::kTR4)
    ->Arg(ruvik::kTRC)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SaveGenerated)
    ->Arg(ruvik::kTR1)
    ->Arg(ruvik::kTR2)
    ->Arg(ruvik::kTR4)
    ->Arg(ruvik::kTRC)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (const auto& [generation, path] : LargestRealLevels()) {
    const std::string file = std::filesystem::path(path).filename();
    const std::string tag = generation + "/" + file;
    benchmark::RegisterBenchmark(("Load/" + tag).c_str(), Load, path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ReadFile/" + tag).c_str(), ReadFileOnly, path)
        ->Unit(benchmark::kMillisecond);
    if (generation == "tr4" || generation == "trc") {
      benchmark::RegisterBenchmark(("InflateChunks/" + tag).c_str(), InflateChunks, path)
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("Save/" + tag).c_str(), Save, path)
        ->Unit(benchmark::kMillisecond);
    if (generation == "tr4" || generation == "trc") {
      benchmark::RegisterBenchmark(("SaveToDisk/" + tag).c_str(), SaveToDisk, path)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("PlainWrite/" + tag).c_str(), PlainWrite, path)
          ->Arg(0)
          ->Arg(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
