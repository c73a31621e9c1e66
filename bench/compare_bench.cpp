// The mod-project commands on the shared real levels: the diff of the
// largest level with an edited copy beside that level's Load, and the folder
// check on one and on two threads (wall time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "inspector/edits.h"
#include "inspector/exact_edits.h"
#include "inspector/level_check.h"
#include "inspector/level_diff.h"
#include "tests/support/test_util.h"

namespace {

using namespace ruvik;
namespace fs = std::filesystem;

// The largest level with a few edits (an item moved and turned, a room
// flag, a static moved), saved beside the temp folder once.
const std::string& EditedCopy() {
  static const std::string path = [] {
    const std::string source = LargestRealLevel();
    const std::string out =
        (fs::temp_directory_path() / ("ruvik-bench-edited" + fs::path(source).extension().string()))
            .string();
    Session s;
    s.Open(source, RUVIK_CATALOG);
    SetItemPosition(s, 0, Axis::kX, ReadItem(s.level, 0).x + 1024);
    SetItemAngle(s, 0, 16384);
    SetRoomFlag(s, 0, kRoomFlagSky, true);
    for (int r = 0; r < s.level.numRooms; ++r) {
      if (s.level.rooms[r].numStatics > 0) {
        SetStaticPosition(s, r, 0, Axis::kY, -1024);
        break;
      }
    }
    s.Save(out);
    return out;
  }();
  return path;
}

void BM_LoadLargest(benchmark::State& state) {
  const std::string path = LargestRealLevel();
  if (path.empty()) return state.SkipWithError("no real levels");
  for (auto _ : state) {
    Ttrlevel l;
    benchmark::DoNotOptimize(l.Load(path));
  }
  state.SetLabel(fs::path(path).filename().string());
}
BENCHMARK(BM_LoadLargest)->Unit(benchmark::kMillisecond)->UseRealTime();

// What `diff` does: load the second level (and hash its pages) beside the
// catalog and the first level, decode both floor data, and compare.
void BM_DiffLargestWithEditedCopy(benchmark::State& state) {
  const std::string path = LargestRealLevel();
  if (path.empty()) return state.SkipWithError("no real levels");
  const std::string edited = EditedCopy();
  size_t differences = 0;
  for (auto _ : state) {
    Session a, b;
    PageHashes pagesB;
    std::thread other([&] {
      b.level.Load(edited);
      pagesB = HashTexturePages(b.level);
    });
    EarlyCatalog early = ReadCatalogEarly(path, RUVIK_CATALOG);
    a.level.Load(path);
    other.join();
    PrepareForDiff(a, b, RUVIK_CATALOG, &early);
    differences = DiffLevels(a, b, nullptr, &pagesB).differences.size();
  }
  state.counters["differences"] = static_cast<double>(differences);
}
BENCHMARK(BM_DiffLargestWithEditedCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of a diff: both loads side by side (and, to compare, one after
// the other), then the floor data and the catalog.
void BM_DiffLoadsOnly(benchmark::State& state) {
  const std::string path = LargestRealLevel();
  if (path.empty()) return state.SkipWithError("no real levels");
  const std::string edited = EditedCopy();
  for (auto _ : state) {
    Session a, b;
    std::thread other([&] { b.level.Load(edited); });
    a.level.Load(path);
    other.join();
  }
}
BENCHMARK(BM_DiffLoadsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoLoadsOneAfterTheOther(benchmark::State& state) {
  const std::string path = LargestRealLevel();
  if (path.empty()) return state.SkipWithError("no real levels");
  const std::string edited = EditedCopy();
  for (auto _ : state) {
    Session a, b;
    b.level.Load(edited);
    a.level.Load(path);
  }
}
BENCHMARK(BM_TwoLoadsOneAfterTheOther)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DiffPrepareOnly(benchmark::State& state) {
  const std::string path = LargestRealLevel();
  if (path.empty()) return state.SkipWithError("no real levels");
  Session a, b;
  a.level.Load(path);
  b.level.Load(EditedCopy());
  for (auto _ : state) PrepareForDiff(a, b, RUVIK_CATALOG);
}
BENCHMARK(BM_DiffPrepareOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The comparison alone, on two open sessions.
void BM_DiffOnly(benchmark::State& state) {
  const std::string path = LargestRealLevel();
  if (path.empty()) return state.SkipWithError("no real levels");
  Session a, b;
  a.Open(path, RUVIK_CATALOG);
  b.Open(EditedCopy(), RUVIK_CATALOG);
  for (auto _ : state) benchmark::DoNotOptimize(DiffLevels(a, b));
}
BENCHMARK(BM_DiffOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same as two sessions opened one after the other, as the window opens a level.
void BM_DiffThroughTwoSessions(benchmark::State& state) {
  const std::string path = LargestRealLevel();
  if (path.empty()) return state.SkipWithError("no real levels");
  const std::string edited = EditedCopy();
  for (auto _ : state) {
    Session a, b;
    a.Open(path, RUVIK_CATALOG);
    b.Open(edited, RUVIK_CATALOG);
    benchmark::DoNotOptimize(DiffLevels(a, b));
  }
}
BENCHMARK(BM_DiffThroughTwoSessions)->Unit(benchmark::kMillisecond)->UseRealTime();

// `check` of every shared level on 1 and 2 threads.
void BM_CheckSharedLevels(benchmark::State& state) {
  const auto files = AllRealLevels();
  if (files.empty()) return state.SkipWithError("no real levels");
  for (auto _ : state) {
    benchmark::DoNotOptimize(CheckLevelFiles(files, static_cast<int>(state.range(0))));
  }
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_CheckSharedLevels)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Each shared level checked alone, to see what a folder check waits on.
void BM_CheckOneFile(benchmark::State& state) {
  const auto files = AllRealLevels();
  if (files.size() <= size_t(state.range(0))) return state.SkipWithError("no such level");
  const std::string& file = files[size_t(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(CheckLevelFile(file));
  state.SetLabel(fs::path(file).filename().string());
}
BENCHMARK(BM_CheckOneFile)
    ->DenseRange(0, 9)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
