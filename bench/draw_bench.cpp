// What drawing as the game does costs, on the shared real levels, through
// the offscreen view (EGL without a display where it is there):
// - RenderScene (emit, sort, build) of the room with the most faces, with
//   lighting off (as before) and on;
// - one frame of that room as before (no lighting, 16-bit pages without
//   alpha or mipmaps, no clamp to face rectangles) and as the game draws
//   (lighting, alpha test, blended pass, mipmapped RGBA pages, clamp);
// - `render --all-rooms` of the level with the most rooms, room by room, with
//   the CPU time of each step per room: build, frame with read-back, PNG.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "level/messages.h"
#include "render/textures.h"
#include "scene/helper_images.h"
#include "scene/offscreen.h"
#include "tests/support/test_util.h"

namespace {

using namespace ruvik;
// Process CPU time (every thread, llvmpipe's included): the machine's load
// does not stretch it as it stretches wall time.
struct Clock {
  using time_point = double;  // milliseconds
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  }
};

struct Found {
  std::string facesFile, roomsFile;
  int room = -1, faces = 0, rooms = 0;
};

const Found& Find() {
  static const Found found = [] {
    Found f;
    SetMessageHandler([](const std::string&) {});
    ForEachRealLevel([&](const std::string& file, const Ttrlevel& level) {
      for (int r = 0; r < level.numRooms; ++r) {
        const int faces = level.rooms[r].numRectangles + level.rooms[r].numTriangles;
        if (faces > f.faces) f.facesFile = file, f.room = r, f.faces = faces;
      }
      if (level.numRooms > f.rooms) f.roomsFile = file, f.rooms = level.numRooms;
    });
    return f;
  }();
  return found;
}

// The largest room in an offscreen view, drawn as before or as the game does.
struct LargestRoom {
  Session session;
  OffscreenScene scene;
  ViewOptions options;
  bool ok = false;
  explicit LargestRoom(bool asTheGame) {
    const Found& f = Find();
    std::string error;
    if (f.room < 0 || session.Open(f.facesFile, RUVIK_CATALOG) != 0) return;
    if (!scene.Create(800, 600, error, asTheGame)) return;
    session.selectedItem = -1;
    scene.OpenLevel(session, ProgramFolder());
    // Before: 16-bit pages with see-through texels magenta, no mip levels.
    if (!asTheGame) BuildTextures(session.level, scene.View().Atlas(), 0);
    options.lighting = asTheGame;
    session.SelectRoom(f.room);
    scene.RenderRoom(session, options);
    ok = true;
  }
};

void RenderSceneLargestRoom(benchmark::State& state) {
  LargestRoom s(state.range(0) != 0);
  if (!s.ok) {
    state.SkipWithError("no shared levels or no OpenGL");
    return;
  }
  s.scene.View().SetOptions(s.options);
  for (auto _ : state) s.scene.View().Build();
  state.counters["faces"] = Find().faces;
  state.counters["vertices"] = double(s.scene.Layer().Count());
}
BENCHMARK(RenderSceneLargestRoom)
    ->ArgName("lighting")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void FrameLargestRoom(benchmark::State& state) {
  LargestRoom s(state.range(0) != 0);
  if (!s.ok) {
    state.SkipWithError("no shared levels or no OpenGL");
    return;
  }
  for (auto _ : state) s.scene.DrawFrame();
  state.counters["faces"] = Find().faces;
}
BENCHMARK(FrameLargestRoom)
    ->ArgName("asTheGame")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Every room of the level with the most rooms as `render --all-rooms` draws
// it (800 x 600), the PNG written to memory; per room: the scene build, the
// frame with its read-back, the PNG.
void AllRoomsOfTheLevelWithMostRooms(benchmark::State& state) {
  const Found& f = Find();
  Session session;
  OffscreenScene scene;
  std::string error;
  const auto start = Clock::now();
  if (f.rooms == 0 || session.Open(f.roomsFile, RUVIK_CATALOG) != 0 ||
      !scene.Create(800, 600, error)) {
    state.SkipWithError("no shared levels or no OpenGL");
    return;
  }
  scene.OpenLevel(session, ProgramFolder());
  const double startup = Clock::now() - start;
  double build = 0, frame = 0, png = 0;
  int64_t rooms = 0;
  auto ms = [](double a, double b) { return b - a; };
  for (auto _ : state) {
    for (int r = 0; r < session.level.numRooms; ++r) {
      session.SelectRoom(r);
      session.selectedItem = -1;
      const auto t0 = Clock::now();
      scene.View().SetSession(&session);
      scene.View().SetOptions(ViewOptions{});
      scene.View().Build();
      const auto t1 = Clock::now();
      const QImage picture = scene.RenderRoom(session, ViewOptions{});  // rebuilds: not counted
      const auto t2 = Clock::now();
      QByteArray bytes;
      QBuffer out(&bytes);
      out.open(QIODevice::WriteOnly);
      picture.save(&out, "PNG");
      const auto t3 = Clock::now();
      build += ms(t0, t1);
      frame += ms(t1, t2) - ms(t0, t1);  // RenderRoom builds again, then draws and reads
      png += ms(t2, t3);
      ++rooms;
    }
  }
  state.counters["rooms"] = double(session.level.numRooms);
  state.counters["startup_cpu_ms"] = startup;
  state.counters["build_cpu_ms_per_room"] = build / double(rooms);
  state.counters["frame_readback_cpu_ms_per_room"] = frame / double(rooms);
  state.counters["png_cpu_ms_per_room"] = png / double(rooms);
}
BENCHMARK(AllRoomsOfTheLevelWithMostRooms)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
