// The vertex layer and the texture builder: emit, sort and build 100 000
// vertices over 20 textures in 3 batches; pick over them; replay a frame of
// them on Mesa's software OpenGL (needs a display, e.g. under xvfb-run);
// BuildTextures of the real level with the most textiles against a plain
// copy of its textile bytes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>
#include <cstring>
#include <filesystem>

#include "level/trlevel.h"
#include "render/gl_panel.h"
#include "render/textures.h"
#include "render/vertexlayer.h"
#include "tests/support/test_util.h"

namespace {

using namespace ruvik;

// Emit makes kVertices / 3 = 33333 triangles, so the layer holds 99999 vertices, not quite
// kVertices.
constexpr int kVertices = 100000;

void Emit(TxGL& gl) {
  gl.Clear(-1);
  gl.LoadIdentity();
  for (int i = 0; i < kVertices / 3; ++i) {
    gl.SetBatch(static_cast<uint16_t>(i % 3));
    gl.SetTexture(i % 20);
    const float x = float(i % 100) * 0.02f - 1, y = float(i / 100 % 100) * 0.02f - 1,
                z = float(i / 10000);
    gl.Triangle({x, y, z, 0, 0}, {x + 0.02f, y, z, 1, 0}, {x, y + 0.02f, z, 0, 1});
  }
}

// Each iteration emits again from scratch, so the time covers emit, sort and build together.
void EmitSortBuild(benchmark::State& state) {
  RecordingDevice device;
  TVertexBuffer_array batches;
  // Three batches, matching the batch numbers 0..2 that Emit sets.
  batches.Prepare(3);
  TxGL gl;
  for (auto _ : state) {
    Emit(gl);
    gl.Sort();
    gl.Build(batches, device);
  }
  // Count is read after the last iteration and reflects one emit, not the total over all
  // iterations.
  state.counters["vertices"] = double(gl.Count());
}
BENCHMARK(EmitSortBuild)->Unit(benchmark::kMillisecond);

// A host of a fixed 640 x 480 size that ignores colour changes and frame requests.
struct NullPanel : HostPanel {
  int Width() const override { return 640; }
  int Height() const override { return 480; }
  void SetBackgroundColor(uint32_t) override {}
  void RequestFrame() override {}
};

void Pick(benchmark::State& state) {
  RecordingDevice device;
  NullPanel panel;
  TGLViewport viewport;
  TGLCamera camera;
  viewport.SetDevice(&device);
  viewport.SetCamera(&camera);
  viewport.AttachPanel(&panel);
  // The viewport renders once before the loop, so Pick works on a viewport that has already run a
  // frame.
  viewport.Render();
  TxGL gl;
  Emit(gl);
  gl.Sort();
  std::array<uint8_t, 8> tag;
  // Picks at the centre of the 640 x 480 panel.
  for (auto _ : state) benchmark::DoNotOptimize(gl.Pick(viewport, 320, 240, tag));
}
BENCHMARK(Pick)->Unit(benchmark::kMillisecond);

void ReplayFrame(benchmark::State& state) {
  // main makes a QApplication only when DISPLAY is set, so without a display this cast fails and
  // the benchmark is skipped.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !CreateDirect3D()) {
    state.SkipWithError("no OpenGL 3.3 display (run under xvfb-run)");
    return;
  }
  Td3dTexture_buffer atlas;
  TGLViewport viewport;
  TGLCamera camera;
  TxGL gl;
  TVertexBuffer_array batches;
  batches.Prepare(3);
  viewport.SetCamera(&camera);
  viewport.batchList = &batches;
  GLPanel panel(viewport, atlas);
  panel.resize(640, 480);
  panel.show();
  if (!QTest::qWaitForWindowExposed(&panel)) {
    state.SkipWithError("window not shown");
    return;
  }
  panel.makeCurrent();
  for (int t = 0; t < 20; ++t) {
    auto* pixels = new uint8_t[256 * 256 * 2];
    // Each of the 20 pages is 256 x 256 at 2 bytes per pixel and is filled with t * 10, so no two
    // pages share the same bytes.
    std::memset(pixels, t * 10, 256 * 256 * 2);
    atlas.AddTexture(t, 256, 256, pixels, true, 16);
  }
  viewport.renderCallback = [&] {
    Emit(gl);
    gl.Sort();
    gl.Build(batches, *viewport.Device());
  };
  viewport.sceneBuilt = 0;
  // The first Render happens outside the timing loop.
  viewport.Render();
  auto* f = QOpenGLContext::currentContext()->functions();
  for (auto _ : state) {
    viewport.Render();
    // glFinish waits until the GPU work is done, so each timed iteration includes the drawing
    // itself and not only its submission.
    f->glFinish();
  }
  panel.doneCurrent();
}
BENCHMARK(ReplayFrame)->Unit(benchmark::kMillisecond);

std::string MostTextiles() {
  return BestRealLevel([](const Ttrlevel& l) { return l.numTextiles; });
}

// Loads on the first call only; if no level is found or Load returns non-zero, this and every
// later call return nullptr.
const Ttrlevel* Largest() {
  static Ttrlevel level;
  static bool loaded = [] {
    const std::string path = MostTextiles();
    return !path.empty() && level.Load(path) == 0;
  }();
  return loaded ? &level : nullptr;
}

void BuildTexturesOfTheLargest(benchmark::State& state) {
  const Ttrlevel* l = Largest();
  if (!l) {
    state.SkipWithError("no real levels");
    return;
  }
  RecordingDevice device;
  for (auto _ : state) {
    Td3dTexture_buffer atlas;
    atlas.SetDevice(&device);
    benchmark::DoNotOptimize(BuildTextures(*l, atlas, 0));
    // Drops the textures recorded after the first one, so the recording device does not grow from
    // one iteration to the next.
    device.textures.resize(1);
  }
  state.counters["pages"] = l->numTextiles;
}
BENCHMARK(BuildTexturesOfTheLargest)->Unit(benchmark::kMillisecond);

void CopyTextileBytes(benchmark::State& state) {
  const Ttrlevel* l = Largest();
  if (!l) {
    state.SkipWithError("no real levels");
    return;
  }
  // Levels newer than kTR1Addon are measured on their 16-bit textile bytes, older ones on their
  // 8-bit bytes.
  const Bytes& source = l->LevelVersion > kTR1Addon ? l->textiles16 : l->textiles8;
  for (auto _ : state) {
    Bytes copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["bytes"] = double(source.size());
}
BENCHMARK(CopyTextileBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A window system is used when there is one; the other benchmarks run without.
  std::unique_ptr<QCoreApplication> app;
  // With no DISPLAY, Qt runs on its offscreen platform, so ReplayFrame skips while the other
  // benchmarks still run.
  if (qEnvironmentVariableIsSet("DISPLAY")) {
    app = std::make_unique<QApplication>(argc, argv);
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
