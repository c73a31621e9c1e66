// glTF export of the largest shared level (by file size), every room with
// its statics and items: building the export scene, laying the .glb out
// (PNG pages included), and the whole command as `export --whole-level`
// runs it after the level is open. The file size is reported as a counter.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "level/messages.h"
#include "scene/export_scene.h"
#include "scene/gltf_export.h"
#include "tests/support/test_util.h"

namespace {

using namespace ruvik;

// The open largest level, or null without shared levels.
const Session* Opened() {
  static const Session* session = [] {
    const std::string file = LargestRealLevel();
    if (file.empty()) return static_cast<Session*>(nullptr);
    SetMessageHandler([](const std::string&) {});
    auto* s = new Session;
    if (s->Open(file, RUVIK_CATALOG) != 0) return static_cast<Session*>(nullptr);
    return s;
  }();
  return session;
}

ExportOptions WholeLevel() {
  ExportOptions o;
  o.wholeLevel = true;
  return o;
}

void BM_BuildExportScene(benchmark::State& state) {
  const Session* s = Opened();
  if (!s) return state.SkipWithError("no shared levels");
  for (auto _ : state) benchmark::DoNotOptimize(BuildExportScene(*s, WholeLevel()));
  state.SetLabel(std::filesystem::path(LargestRealLevel()).filename().string());
}
BENCHMARK(BM_BuildExportScene)->Unit(benchmark::kMillisecond);

void BM_MakeGlb(benchmark::State& state) {
  const Session* s = Opened();
  if (!s) return state.SkipWithError("no shared levels");
  const ExportScene scene = BuildExportScene(*s, WholeLevel());
  size_t bytes = 0;
  for (auto _ : state) bytes = MakeGlb(scene, s->level, "Whole level").size();
  state.counters["glb_bytes"] = double(bytes);
  state.counters["pages"] = double(scene.Pages().size());
}
BENCHMARK(BM_MakeGlb)->Unit(benchmark::kMillisecond);

void BM_ExportWholeLevel(benchmark::State& state) {
  const Session* s = Opened();
  if (!s) return state.SkipWithError("no shared levels");
  const std::string out =
      (std::filesystem::temp_directory_path() / "ruvik-export-bench.glb").string();
  for (auto _ : state) ExportGlb(*s, WholeLevel(), out);
  state.counters["glb_bytes"] = double(std::filesystem::file_size(out));
  std::filesystem::remove(out);
  state.SetLabel(std::filesystem::path(LargestRealLevel()).filename().string());
}
BENCHMARK(BM_ExportWholeLevel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
