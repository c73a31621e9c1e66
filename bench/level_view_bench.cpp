// The whole level of the largest shared level in an offscreen 1280 x 720
// OpenGL view: a frame after a camera move
// against a bare draw of the same buffers with the same states; building the
// whole-level scene against its Load; picking in it. Each ratio is taken
// within one benchmark, in the same run.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "level/messages.h"
#include "scene/offscreen.h"
#include "tests/support/test_util.h"

namespace {

using namespace ruvik;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Processor time of the whole process (llvmpipe's drawing threads included):
// on a machine shared with other work it measures what wall time cannot.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The largest level open in a whole-level view seen from its overview.
struct WholeLevel {
  std::string path;
  Session session;
  OffscreenScene scene;
  bool ok = false;

  WholeLevel() {
    path = LargestRealLevel();
    std::string error;
    if (path.empty() || session.Open(path, RUVIK_CATALOG) != 0) return;
    if (!scene.Create(1280, 720, error)) return;
    scene.OpenLevel(session, ".");
    RangeOptions range;
    range.range = ViewRange::WholeLevel;
    session.SelectRoom(0);
    scene.RenderLevel(session, ViewOptions{}, range, nullptr);
    ok = true;
  }
};

// Made on first use; it goes before the application does.
std::unique_ptr<WholeLevel> theLevel;
WholeLevel& Level() {
  if (!theLevel) theLevel = std::make_unique<WholeLevel>();
  return *theLevel;
}

void WholeLevelFrameAgainstBareDraw(benchmark::State& state) {
  WholeLevel& l = Level();
  if (!l.ok) {
    state.SkipWithError("needs the shared levels and OpenGL 3.3");
    return;
  }
  SceneView& view = l.scene.View();
  TGLViewport& viewport = view.Viewport();
  RenderDevice& device = *viewport.Device();
  double frames = 0, bare = 0, framesCpu = 0, bareCpu = 0;
  for (auto _ : state) {
    // A frame after the camera turned: the viewport's whole Render.
    FlightCamera c = view.Flight();
    c.yaw += 0.5;
    auto start = Clock::now();
    double cpu = ProcessSeconds();
    view.SetFlight(c);
    viewport.Render();
    l.scene.Finish();
    const double frame = Seconds(start);
    framesCpu += ProcessSeconds() - cpu;
    frames += frame;
    state.SetIterationTime(frame);

    // The same buffers and states drawn bare.
    start = Clock::now();
    cpu = ProcessSeconds();
    device.Clear(WindowColorToArgb(viewport.backgroundColor));
    device.BeginScene();
    device.SetTransform(TransformKind::World, viewport.world);
    for (bool blended : {false, true}) {
      viewport.DrawBatches(*viewport.moreBatches, blended);
      viewport.DrawBatches(*viewport.batchList, blended);
    }
    device.EndScene();
    l.scene.Finish();
    bare += Seconds(start);
    bareCpu += ProcessSeconds() - cpu;
  }
  const double n = double(state.iterations());
  state.counters["frame_ms"] = 1000 * frames / n;
  state.counters["bare_ms"] = 1000 * bare / n;
  state.counters["ratio"] = frames / bare;
  state.counters["frame_cpu_ms"] = 1000 * framesCpu / n;
  state.counters["bare_cpu_ms"] = 1000 * bareCpu / n;
  state.counters["cpu_ratio"] = framesCpu / bareCpu;
  state.counters["rooms"] = view.State().counts.rooms;
  state.counters["triangles"] = double(view.Layer3D().vertices / 3);
  state.SetLabel(std::filesystem::path(l.path).filename().string() + " 1280x720");
}
BENCHMARK(WholeLevelFrameAgainstBareDraw)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void WholeLevelBuildAgainstLoad(benchmark::State& state) {
  WholeLevel& l = Level();
  if (!l.ok) {
    state.SkipWithError("needs the shared levels and OpenGL 3.3");
    return;
  }
  SceneView& view = l.scene.View();
  double builds = 0, loads = 0, buildsCpu = 0, loadsCpu = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    double cpu = ProcessSeconds();
    Ttrlevel level;
    level.Load(l.path);
    loads += Seconds(start);
    loadsCpu += ProcessSeconds() - cpu;
    benchmark::DoNotOptimize(level.numRooms);

    start = Clock::now();
    cpu = ProcessSeconds();
    view.LevelChanged();
    view.Build();
    l.scene.Finish();
    const double built = Seconds(start);
    buildsCpu += ProcessSeconds() - cpu;
    builds += built;
    state.SetIterationTime(built);
  }
  const double n = double(state.iterations());
  state.counters["build_ms"] = 1000 * builds / n;
  state.counters["load_ms"] = 1000 * loads / n;
  state.counters["ratio"] = builds / loads;
  state.counters["build_cpu_ms"] = 1000 * buildsCpu / n;
  state.counters["load_cpu_ms"] = 1000 * loadsCpu / n;
  state.counters["cpu_ratio"] = buildsCpu / loadsCpu;
  state.counters["vertices"] = double(view.Layer3D().vertices);
}
BENCHMARK(WholeLevelBuildAgainstLoad)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// Picks at points across the overview.
void PickWholeLevel(benchmark::State& state) {
  WholeLevel& l = Level();
  if (!l.ok) {
    state.SkipWithError("needs the shared levels and OpenGL 3.3");
    return;
  }
  SceneView& view = l.scene.View();
  view.SetFlight(Overview(RoomsBox(l.session.level, view.Layer3D().rooms), 1280.0 / 720));
  view.Viewport().Render();
  int hits = 0, picks = 0;
  for (auto _ : state) {
    const int x = 320 + (picks % 5) * 160, y = 200 + (picks / 5 % 4) * 100;
    hits += view.PickAt(x, y).kind != kPickNothing;
    ++picks;
  }
  state.counters["hit_share"] = double(hits) / std::max(picks, 1);
}
BENCHMARK(PickWholeLevel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The view is drawn offscreen: without a display, Qt's offscreen platform.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  SetMessageHandler([](const std::string&) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  theLevel.reset();
  return 0;
}
