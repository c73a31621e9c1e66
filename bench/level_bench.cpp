// Load and Save of the largest real level of each generation and of
// generated large levels, with the baselines the targets compare against:
// reading the file into memory (TR1-TR3) and inflating the file's chunks
// (every TR4/TRC level, side by side: libdeflate's one-shot inflate, the
// limit, and zlib's, the old one). Peak memory during Load is reported as a
// ratio to the level's uncompressed size. For TR4/TRC also the save of an
// edited level and the compression of its chunks by zlib's best level and
// by the library's libdeflate level, with the compressed sizes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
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

struct PackedChunk {
  size_t at, packed, size;
};

// The compressed chunks of a TR4/TRC file: three textile chunks, and the
// level data for TR4.
std::vector<PackedChunk> ChunksOf(const Bytes& file, bool trc) {
  std::vector<PackedChunk> chunks;
  size_t at = 10;
  for (int i = 0; i < (trc ? 3 : 4) && at + 8 <= file.size(); ++i) {
    uint32_t size, packed;
    std::memcpy(&size, file.data() + at, 4);
    std::memcpy(&packed, file.data() + at + 4, 4);
    chunks.push_back({at + 8, packed, size});
    at += 8 + packed;
  }
  return chunks;
}

bool IsTrc(const std::string& path) { return path.ends_with(".trc") || path.ends_with(".TRC"); }

// zlib alone inflating every compressed chunk of a TR4/TRC file, into
// buffers of the sizes the file states.
void InflateChunksZlib(benchmark::State& state, std::string path) {
  const Bytes file = ReadWhole(path);
  const auto chunks = ChunksOf(file, IsTrc(path));
  for (auto _ : state) {
    for (const PackedChunk& c : chunks) {
      Bytes out(c.size);
      uLongf len = c.size;
      uncompress(out.data(), &len, file.data() + c.at, c.packed);
      benchmark::DoNotOptimize(out.data());
    }
  }
}

// libdeflate's one-shot inflate of the same chunks.
void InflateChunksLibdeflate(benchmark::State& state, std::string path) {
  const Bytes file = ReadWhole(path);
  const auto chunks = ChunksOf(file, IsTrc(path));
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    for (const PackedChunk& c : chunks) {
      Bytes out(c.size);
      libdeflate_zlib_decompress(d, file.data() + c.at, c.packed, out.data(), c.size, nullptr);
      benchmark::DoNotOptimize(out.data());
    }
  }
  libdeflate_free_decompressor(d);
}

// The inflated chunks of a TR4/TRC file.
std::vector<Bytes> InflatedChunks(const std::string& path) {
  const Bytes file = ReadWhole(path);
  std::vector<Bytes> plain;
  for (const PackedChunk& c : ChunksOf(file, IsTrc(path))) {
    Bytes out(c.size);
    uLongf len = c.size;
    uncompress(out.data(), &len, file.data() + c.at, c.packed);
    out.resize(len);
    plain.push_back(std::move(out));
  }
  return plain;
}

// zlib's best compression of every chunk (what saves did before), with the
// compressed size of all chunks. `levelDataOnly`: the TR4 level data chunk
// alone, the one chunk an edit changes.
void CompressChunksZlibBest(benchmark::State& state, std::string path, bool levelDataOnly) {
  auto chunks = InflatedChunks(path);
  if (levelDataOnly) chunks.erase(chunks.begin(), chunks.end() - 1);
  size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const Bytes& c : chunks) {
      uLongf len = compressBound(c.size());
      Bytes out(len);
      compress2(out.data(), &len, c.data(), c.size(), Z_BEST_COMPRESSION);
      total += len;
    }
  }
  state.counters["packed_bytes"] = double(total);
}

// The library's compression of the same chunks (libdeflate), with the size.
void CompressChunks(benchmark::State& state, std::string path, bool levelDataOnly) {
  auto chunks = InflatedChunks(path);
  if (levelDataOnly) chunks.erase(chunks.begin(), chunks.end() - 1);
  size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const Bytes& c : chunks) total += ruvik::CompressBuffer(c.data(), c.size()).size();
  }
  state.counters["packed_bytes"] = double(total);
}

// Save after moving one item, as the editor does.
void SaveEdited(benchmark::State& state, std::string path) {
  Ttrlevel l;
  l.Load(path);
  const std::string name = std::filesystem::path(path).filename();
  int32_t step = 0;
  for (auto _ : state) {
    if (!l.items2.empty()) l.items2[0].x += (++step & 1) ? 1024 : -1024;
    benchmark::DoNotOptimize(l.SaveToMemory(name));
  }
}

// A forced save of the level with its 16-bit textile chunk's size field
// set to 1 (a damaged level whose chunk streams are whole), to set beside
// SaveEdited of the same level.
void SaveForcedWrongChunkSize(benchmark::State& state, std::string path) {
  Bytes bytes = ReadWhole(path);
  uint32_t packed;
  std::memcpy(&packed, bytes.data() + 14, 4);  // the 32-bit chunk's compressed size
  const uint32_t one = 1;
  std::memcpy(bytes.data() + 18 + packed, &one, 4);
  Ttrlevel l;
  l.LoadFromMemory(bytes.data(), bytes.size(), path);
  if (l.damage.empty()) state.SkipWithError("the changed size field was not reported");
  const std::string name = std::filesystem::path(path).filename();
  for (auto _ : state) benchmark::DoNotOptimize(l.SaveToMemory(name));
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

// Every TR4/TRC level of the shared folder.
std::vector<std::string> ChunkedRealLevels() {
  std::vector<std::string> files;
  const std::filesystem::path dir = RUVIK_SHARED_LEVELS;
  for (const char* generation : {"tr4", "trc"}) {
    if (!std::filesystem::is_directory(dir / generation)) continue;
    for (const auto& f : std::filesystem::directory_iterator(dir / generation)) {
      if (f.is_regular_file()) files.push_back(f.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& [generation, path] : LargestRealLevels()) {
    if (generation == "tr4" || generation == "trc") continue;  // all of them below
    const std::string tag = generation + "/" + std::filesystem::path(path).filename().string();
    benchmark::RegisterBenchmark(("Load/" + tag).c_str(), Load, path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ReadFile/" + tag).c_str(), ReadFileOnly, path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Save/" + tag).c_str(), Save, path)
        ->Unit(benchmark::kMillisecond);
  }
  // An unedited TR4/TRC level saved, in memory and to disk, against a plain
  // write of its bytes.
  for (const std::string& path : ChunkedRealLevels()) {
    const std::filesystem::path p(path);
    const std::string tag = p.parent_path().filename().string() + "/" + p.filename().string();
    benchmark::RegisterBenchmark(("Save/" + tag).c_str(), Save, path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("SaveToDisk/" + tag).c_str(), SaveToDisk, path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PlainWrite/" + tag).c_str(), PlainWrite, path)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
  }
  // Side by side for each TR4/TRC level: Load, libdeflate's and zlib's
  // inflate of its chunks; then saving and compressing.
  for (const std::string& path : ChunkedRealLevels()) {
    const std::filesystem::path p(path);
    const std::string tag = p.parent_path().filename().string() + "/" + p.filename().string();
    // Load inflates the chunks on two threads: its time is wall time, its
    // CPU time that of the whole process.
    benchmark::RegisterBenchmark(("Load/" + tag).c_str(), Load, path)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("InflateChunksLibdeflate/" + tag).c_str(),
                                 InflateChunksLibdeflate, path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("InflateChunksZlib/" + tag).c_str(), InflateChunksZlib, path)
        ->Unit(benchmark::kMillisecond);
  }
  for (const std::string& path : ChunkedRealLevels()) {
    const std::filesystem::path p(path);
    const std::string tag = p.parent_path().filename().string() + "/" + p.filename().string();
    benchmark::RegisterBenchmark(("SaveEdited/" + tag).c_str(), SaveEdited, path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("SaveForcedWrongChunkSize/" + tag).c_str(),
                                 SaveForcedWrongChunkSize, path)
        ->Unit(benchmark::kMillisecond);
    for (const bool levelData : {false, true}) {
      if (levelData && IsTrc(path)) continue;  // TRC level data is not compressed
      const std::string what = levelData ? "LevelData/" : "/";
      benchmark::RegisterBenchmark(("CompressChunks" + what + tag).c_str(), CompressChunks, path,
                                   levelData)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("CompressChunksZlibBest" + what + tag).c_str(),
                                   CompressChunksZlibBest, path, levelData)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
