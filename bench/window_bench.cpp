// The window on the largest shared level (needs a display, e.g. xvfb-run):
// Open until its first frame is drawn, against Load + BuildTextures +
// DecodeFloorData of the same file in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "app/main_window.h"
#include "inspector/floordata.h"
#include "level/messages.h"
#include "render/gl_panel.h"
#include "render/textures.h"

namespace {

using namespace ruvik;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string LargestLevel() {
  const std::filesystem::path dir = RUVIK_SHARED_LEVELS;
  std::string best;
  uintmax_t most = 0;
  if (!std::filesystem::is_directory(dir)) return best;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() == ".md") continue;
    if (e.file_size() > most) {
      most = e.file_size();
      best = e.path().string();
    }
  }
  return best;
}

// One window for every benchmark; it goes before the application does.
std::unique_ptr<TForm1> window;

TForm1* Window() {
  if (!window) {
    QSettings("RuvikInspect", "RuvikInspect").clear();
    WindowOptions options;
    options.programFolder = RUVIK_APP_FOLDER;
    window = std::make_unique<TForm1>(std::move(options));
    window->resize(1000, 760);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) fprintf(stderr, "window not shown\n");
  }
  return window.get();
}

void OpenUntilFirstFrame(benchmark::State& state) {
  const std::string path = LargestLevel();
  TForm1* w = Window();
  if (path.empty() || !w->HasView() || !w->View()->DeviceReady()) {
    state.SkipWithError("needs the shared levels and OpenGL 3.3");
    return;
  }
  // The first open also reads the catalog file and compiles the shaders.
  w->OpenLevel(QString::fromStdString(path));
  w->View()->grabFramebuffer();
  double window = 0, parts = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    w->OpenLevel(QString::fromStdString(path));
    w->View()->grabFramebuffer();  // draws the first frame
    const double opened = Seconds(start);
    window += opened;
    state.SetIterationTime(opened);

    start = Clock::now();
    Ttrlevel level;
    level.Load(path);
    Td3dTexture_buffer atlas;
    w->View()->makeCurrent();
    atlas.SetDevice(w->View()->Device());
    BuildTextures(level, atlas, 0);
    const FloorData floorData = DecodeFloorData(level);
    benchmark::DoNotOptimize(floorData.floorDataEntries.data());
    atlas.DropDeviceTextures();
    w->View()->doneCurrent();
    parts += Seconds(start);
  }
  state.counters["window_ms"] = 1000 * window / double(state.iterations());
  state.counters["parts_ms"] = 1000 * parts / double(state.iterations());
  state.counters["ratio"] = window / parts;
  state.SetLabel(std::filesystem::path(path).filename().string());
}
BENCHMARK(OpenUntilFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetMessageHandler([](const std::string& text) { fprintf(stderr, "%s\n", text.c_str()); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  window.reset();
  return 0;
}
