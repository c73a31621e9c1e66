// Shows the view engine on its own: a textured quad, a coloured triangle and
// a wireframe cube in three batches. Right-drag rotates, Shift pans, Ctrl zooms.
#include <QApplication>
#include <QMessageBox>

#include "render/demo_scene.h"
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
  PrepareDemoBatches(batches);
  viewport.SetCamera(&camera);
  viewport.batchList = &batches;
  viewport.SetBackgroundColor(0x808000);

  GLPanel panel(viewport, atlas);
  panel.setWindowTitle("RuvikInspect view engine");
  panel.resize(640, 480);
  QObject::connect(&panel, &GLPanel::deviceReady, [&] { AddDemoTexture(atlas); });
  viewport.renderCallback = [&] { BuildDemoScene(gl, batches, *viewport.Device()); };
  panel.show();
  return app.exec();
}
