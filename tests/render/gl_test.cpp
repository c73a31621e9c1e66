// The OpenGL device on a real (software) context, under Xvfb.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "render/demo_view.h"
#include "render/gl_panel.h"
#include "render/vertexlayer.h"

using namespace ruvik;

namespace {

struct Scene {
  Td3dTexture_buffer atlas;
  TGLViewport viewport;
  TGLCamera camera;
  TxGL gl;
  TVertexBuffer_array batches;
  std::unique_ptr<GLPanel> panel;
  std::function<void(TxGL&)> draw = [](TxGL&) {};

  Scene() {
    batches.Prepare(3);
    viewport.SetCamera(&camera);
    viewport.batchList = &batches;
    viewport.SetBackgroundColor(0x808000);
    panel = std::make_unique<GLPanel>(viewport, atlas);
    panel->resize(200, 200);
    viewport.renderCallback = [this] {
      gl.Clear(-1);
      gl.LoadIdentity();
      draw(gl);
      gl.Sort();
      gl.Build(batches, *viewport.Device());
    };
    panel->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  }
  QImage Frame() {
    viewport.Rebuild();
    return panel->grabFramebuffer();
  }
};

TxGL::V P(float x, float y, float z, float u = 0, float v = 0) { return {x, y, z, u, v}; }

TEST(GL, ContextAndClearColour) {
  ASSERT_TRUE(CreateDirect3D());
  Scene s;
  ASSERT_TRUE(s.panel->DeviceReady());
  const QImage f = s.Frame();
  EXPECT_EQ(f.pixel(100, 100), 0xFF008080u);
  EXPECT_EQ(f.pixel(0, 0), 0xFF008080u);
}

TEST(GL, TexturedQuadIsModulatedByItsColour) {
  Scene s;
  s.panel->makeCurrent();
  auto* red = new uint8_t[4 * 4 * 2];
  for (int i = 0; i < 16; ++i) red[2 * i] = 0x00, red[2 * i + 1] = 0xF8;  // 0xF800
  ASSERT_TRUE(s.atlas.AddTexture(4, 4, 4, red, true, 16));
  s.panel->doneCurrent();
  s.draw = [](TxGL& gl) {
    gl.SetTexture(4);
    gl.SetColor(128, 255, 255);
    gl.Quad(P(-3, -3, 0, 0, 0), P(3, -3, 0, 1, 0), P(3, 3, 0, 1, 1), P(-3, 3, 0, 0, 1));
    gl.Quad(P(-3, -3, 0, 0, 0), P(-3, 3, 0, 0, 1), P(3, 3, 0, 1, 1),
            P(3, -3, 0, 1, 0));  // either facing
  };
  const QImage f = s.Frame();
  const QRgb c = f.pixel(100, 100);
  EXPECT_NEAR(qRed(c), 128, 2);
  EXPECT_EQ(qGreen(c), 0);
  EXPECT_EQ(qBlue(c), 0);

  // A resize keeps textures and geometry.
  s.panel->resize(300, 240);
  QTest::qWait(50);
  const QImage g = s.panel->grabFramebuffer();
  EXPECT_EQ(g.width(), 300);
  EXPECT_EQ(g.pixel(150, 120), c);
}

TEST(GL, WireframeDrawsEdgesOnly) {
  Scene s;
  s.batches.items[1].fillMode = FillMode::Wireframe;
  s.batches.items[1].textureId = -5;  // no such texture: untextured lines
  s.draw = [](TxGL& gl) {
    gl.SetBatch(1);
    gl.SetColor(255, 255, 0);
    gl.Quad(P(-1, -1, 0), P(1, -1, 0), P(1, 1, 0), P(-1, 1, 0));
    gl.Quad(P(-1, -1, 0), P(-1, 1, 0), P(1, 1, 0), P(1, -1, 0));
  };
  const QImage f = s.Frame();
  EXPECT_EQ(f.pixel(100, 100) & 0xFFFFFF, 0x008080u);  // inside: background (the diagonal avoided)
  EXPECT_EQ(f.pixel(70, 130) & 0xFFFFFF, 0x008080u);
  int yellow = 0;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 200; ++y) yellow += (f.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
  EXPECT_GT(yellow, 100);
  EXPECT_LT(yellow, 2000);
}

TEST(GL, WhatIsDrawnIsWhatPickFinds) {
  Scene s;
  for (bool flip : {false, true}) {
    s.draw = [flip](TxGL& gl) {
      gl.SetTag({42, 1, 2, 3, 4, 5, 6, 7});
      gl.SetColor(255, 0, 0);
      if (flip) {
        gl.Triangle(P(-1, -1, 0), P(0, 1, 0), P(1, -1, 0));
      } else {
        gl.Triangle(P(-1, -1, 0), P(1, -1, 0), P(0, 1, 0));
      }
    };
    const QImage f = s.Frame();
    const bool drawn = (f.pixel(100, 100) & 0xFFFFFF) == 0xFF0000;
    std::array<uint8_t, 8> tag{};
    const bool picked = s.gl.Pick(s.viewport, 100, 100, tag);
    EXPECT_EQ(drawn, picked) << "winding " << flip;
    if (picked) {
      EXPECT_EQ(tag[0], 42);
    }
    EXPECT_FALSE(s.gl.Pick(s.viewport, 5, 5, tag));  // beside it
    EXPECT_EQ((f.pixel(5, 5) & 0xFFFFFF), 0x008080u);
  }
}

// The demonstration window as a user starts it: shown, its first frame
// drawn by the window system's paint, then read back from the panel.
TEST(GL, ShownDemoPanelShowsItsScene) {
  DemoView view;
  GLPanel& panel = view.Panel();
  panel.resize(640, 480);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.ScenesBuilt() > 0; }, 5000));
  const QImage f = panel.grabFramebuffer();
  int checker = 0, triangle = 0, cube = 0, background = 0;
  for (int y = 0; y < f.height(); ++y)
    for (int x = 0; x < f.width(); ++x) {
      const QRgb c = f.pixel(x, y) & 0xFFFFFF;
      if (c == 0x008080) {
        ++background;
      } else if (c == 0x0000FF || c == 0xFFFF00) {
        (x < f.width() / 2 - 40 ? checker : cube)++;
      } else if (qRed(c) + qGreen(c) + qBlue(c) > 200 && qBlue(c) < 250) {
        ++triangle;
      }
    }
  EXPECT_GT(checker, 5000) << "the textured quad";
  EXPECT_GT(triangle, 5000) << "the coloured triangle";
  EXPECT_GT(cube, 300) << "the wireframe cube";
  EXPECT_GT(background, 100000);
  // The first frame drew the scene once; a mouse move draws a frame, no rebuild.
  QTest::mouseMove(&panel, QPoint(10, 10));
  EXPECT_EQ(view.ScenesBuilt(), 1);
}

}  // namespace

// The system OpenGL driver, loaded and unloaded at run time, leaves small
// blocks that the leak checker cannot even name; leaks are checked by the
// other tests, so this binary does without.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // listing needs no display
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
