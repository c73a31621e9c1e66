// Shows the view engine on its own: a textured quad, a coloured triangle and
// a wireframe cube in three batches. Right-drag rotates, Shift pans, Ctrl zooms.
#include <QApplication>
#include <QMessageBox>

#include "render/gl_panel.h"
#include "render/vertexlayer.h"

using namespace ruvik;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!CreateDirect3D()) {
    QMessageBox::critical(nullptr, "Error", "NO D3d 8.1 drivers installed!!");
    return 1;
  }
  Td3dTexture_buffer atlas;
  TGLViewport viewport;
  TGLCamera camera;
  TxGL gl;
  TVertexBuffer_array batches;
  batches.Prepare(3);
  batches.items[1].fillMode = FillMode::Wireframe;
  batches.items[1].singleTexture = true;
  batches.items[1].textureId = -1;
  viewport.SetCamera(&camera);
  viewport.batchList = &batches;
  viewport.SetBackgroundColor(0x808000);

  GLPanel panel(viewport, atlas);
  panel.setWindowTitle("RuvikInspect view engine");
  panel.resize(640, 480);
  QObject::connect(&panel, &GLPanel::deviceReady, [&] {
    // A checker page made in code.
    auto* pixels = new uint8_t[64 * 64 * 2];
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const uint16_t p = ((x / 8 + y / 8) % 2) ? 0xFFE0 : 0x001F;
        std::memcpy(pixels + 2 * (y * 64 + x), &p, 2);
      }
    atlas.AddTexture(1, 64, 64, pixels, true, 16);
  });
  viewport.renderCallback = [&] {
    gl.Clear(-1);
    gl.LoadIdentity();
    gl.SetBatch(0);
    gl.SetTexture(1);
    gl.SetColor(255, 255, 255);
    gl.Quad({-2, -1, 0, 0, 0}, {0, -1, 0, 1, 0}, {0, 1, 0, 1, 1}, {-2, 1, 0, 0, 1});
    gl.SetTexture(-1);
    gl.TriangleColored({0.5f, -1, 0, 255, 0, 0, 0, 0}, {2.5f, -1, 0, 0, 255, 0, 0, 0},
                       {1.5f, 1, 0, 0, 0, 255, 0, 0});
    gl.SetBatch(1);
    gl.SetColor(255, 255, 0);
    for (float z : {-1.0f, 1.0f})
      gl.Quad({-1, -1, z, 0, 0}, {1, -1, z, 0, 0}, {1, 1, z, 0, 0}, {-1, 1, z, 0, 0});
    gl.Sort();
    gl.Build(batches, *viewport.Device());
  };
  panel.show();
  return app.exec();
}
