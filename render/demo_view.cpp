/*
 * Wires one panel to the demo: the texture is added once the panel's device is ready, and each
 * render callback rebuilds the scene and counts it.
 */
#include "render/demo_view.h"

#include "render/demo_scene.h"

namespace ruvik {

DemoView::DemoView() {
  PrepareDemoBatches(batches);
  viewport.SetCamera(&camera);
  viewport.batchList = &batches;
  viewport.SetBackgroundColor(0x808000);
  panel = std::make_unique<GLPanel>(viewport, atlas);
  QObject::connect(panel.get(), &GLPanel::deviceReady, [this] { AddDemoTexture(atlas); });
  viewport.renderCallback = [this] {
    BuildDemoScene(gl, batches, *viewport.Device());
    ++built;
  };
}

}  // namespace ruvik
