// The demonstration view as render-demo shows it: the demo scene's atlas,
// viewport, camera and batches wired to one panel. Shared by the program and
// the test that reads back what the shown panel displays.
#pragma once

#include <memory>

#include "render/gl_panel.h"
#include "render/textures.h"
#include "render/vertexlayer.h"
#include "render/viewport.h"

namespace ruvik {

class DemoView {
 public:
  DemoView();
  GLPanel& Panel() { return *panel; }
  // How often the scene was built (the panel builds it for its first frame).
  int ScenesBuilt() const { return built; }

 private:
  Td3dTexture_buffer atlas;
  TGLViewport viewport;
  TGLCamera camera;
  TxGL gl;
  TVertexBuffer_array batches;
  std::unique_ptr<GLPanel> panel;
  int built = 0;
};

}  // namespace ruvik
