// The window on the largest shared level (needs a display, e.g. xvfb-run):
// Open until its first frame is drawn, against Load + the texture pages + one
// bare frame of the same file in the same run (the floor data pass apart); a
// switch to its largest room until the frame is drawn, against RenderScene
// and one replayed frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSettings>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "app/main_window.h"
#include "inspector/floordata.h"
#include "level/messages.h"
#include "render/gl_panel.h"
#include "render/textures.h"
#include "tests/support/scratch_settings.h"
#include "tests/support/test_util.h"

namespace {

using namespace ruvik;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// One window for every benchmark; it goes before the application does.
std::unique_ptr<TForm1> theWindow;

// Draws the panel's frame as its paint does, and waits until it is drawn.
void DrawFrame(TForm1* w) {
  w->View()->makeCurrent();
  w->Viewport().Render();
  QOpenGLContext::currentContext()->functions()->glFinish();
  w->View()->doneCurrent();
}

TForm1* Window() {
  if (!theWindow) {
    QSettings("RuvikInspect", "RuvikInspect").clear();
    WindowOptions options;
    options.programFolder = RUVIK_APP_FOLDER;
    theWindow = std::make_unique<TForm1>(std::move(options));
    theWindow->resize(1000, 760);
    theWindow->show();
    if (!QTest::qWaitForWindowExposed(theWindow.get())) fprintf(stderr, "window not shown\n");
  }
  return theWindow.get();
}

void OpenUntilFirstFrame(benchmark::State& state) {
  const std::string path = LargestRealLevel();
  TForm1* w = Window();
  if (path.empty() || !w->HasView() || !w->View()->DeviceReady()) {
    state.SkipWithError("needs the shared levels and OpenGL 3.3");
    return;
  }
  // The first open also reads the catalog file and compiles the shaders.
  w->OpenLevel(QString::fromStdString(path));
  w->View()->grabFramebuffer();
  double window = 0, parts = 0, floorData = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    w->OpenLevel(QString::fromStdString(path));
    DrawFrame(w);  // the first frame
    const double opened = Seconds(start);
    window += opened;
    state.SetIterationTime(opened);

    // The parts: Load, the texture pages as the window makes them, and one
    // bare frame (the built batches replayed).
    start = Clock::now();
    Ttrlevel level;
    level.Load(path);
    Td3dTexture_buffer atlas;
    w->View()->makeCurrent();
    atlas.SetDevice(w->View()->Device());
    BuildTexturePages(level, atlas, 0);
    atlas.DropDeviceTextures();
    w->View()->doneCurrent();
    DrawFrame(w);
    parts += Seconds(start);
    // The floor data pass, which the parts measured before, on its own.
    start = Clock::now();
    const FloorData decoded = DecodeFloorData(level);
    benchmark::DoNotOptimize(decoded.floorDataEntries.data());
    floorData += Seconds(start);
  }
  const double n = double(state.iterations());
  state.counters["window_ms"] = 1000 * window / n;
  state.counters["parts_ms"] = 1000 * parts / n;
  state.counters["floordata_ms"] = 1000 * floorData / n;
  state.counters["ratio"] = window / parts;
  state.SetLabel(std::filesystem::path(path).filename().string());
}
BENCHMARK(OpenUntilFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The room with the most faces.
int LargestRoom(const Ttrlevel& level) {
  int best = 0, most = -1;
  for (int r = 0; r < level.numRooms; ++r) {
    const int faces = level.rooms[r].numRectangles + level.rooms[r].numTriangles;
    if (faces > most) most = faces, best = r;
  }
  return best;
}

void RoomSwitch(benchmark::State& state) {
  const std::string path = LargestRealLevel();
  TForm1* w = Window();
  if (path.empty() || !w->HasView() || !w->View()->DeviceReady() ||
      !w->OpenLevel(QString::fromStdString(path))) {
    state.SkipWithError("needs the shared levels and OpenGL 3.3");
    return;
  }
  Session& s = w->session();
  const int room = LargestRoom(s.level);
  const int other = room == 0 ? 1 : 0;
  GLPanel* view = w->View();
  TxGL gl;
  TVertexBuffer_array batches;
  PrepareSceneBatches(batches);
  SceneState scene;
  PrepareScene(scene, s.level);
  double window = 0, parts = 0;
  for (auto _ : state) {
    w->SelectRoom(other);
    view->grabFramebuffer();
    // Selection, texts, rebuild, frame drawn.
    auto start = Clock::now();
    w->SelectRoom(room);
    DrawFrame(w);
    const double switched = Seconds(start);
    window += switched;
    state.SetIterationTime(switched);

    view->makeCurrent();
    start = Clock::now();
    RenderScene(gl, s, w->Options(), scene, batches, *view->Device());
    w->Viewport().Render();
    QOpenGLContext::currentContext()->functions()->glFinish();
    parts += Seconds(start);
    view->doneCurrent();
  }
  state.counters["window_ms"] = 1000 * window / double(state.iterations());
  state.counters["parts_ms"] = 1000 * parts / double(state.iterations());
  state.counters["ratio"] = window / parts;
  state.counters["faces"] = s.level.rooms[room].numRectangles + s.level.rooms[room].numTriangles;
}
BENCHMARK(RoomSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  const ScratchSettings settings;  // the user's own settings stay as they are
  QApplication app(argc, argv);
  SetMessageHandler([](const std::string& text) { fprintf(stderr, "%s\n", text.c_str()); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  theWindow.reset();
  return 0;
}
