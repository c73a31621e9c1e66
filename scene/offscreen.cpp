/*
 * Draws a level room without a window and returns the picture. Create makes a headless GL context,
 * the GL device and a fixed-size panel, then wires the viewport, atlas, camera and batches
 * together. OpenLevel loads the level's textures and mesh list, and RenderRoom rebuilds the scene,
 * fits the camera to the room and reads the pixels back. Create has to succeed first: while g is
 * null, every other call does nothing or returns empty.
 */
#include "scene/offscreen.h"

#include "render/gl_device.h"
#include "render/gl_headless.h"
#include "scene/helper_images.h"

namespace ruvik {

namespace {
// A panel of a fixed size: frames are drawn when asked, never requested.
class FixedPanel : public HostPanel {
 public:
  FixedPanel(int w, int h) : width(w), height(h) {}
  int Width() const override { return width; }
  int Height() const override { return height; }
  void SetBackgroundColor(uint32_t) override {}
  void RequestFrame() override {}

 private:
  int width, height;
};
}  // namespace

struct OffscreenScene::Gl {
  HeadlessGL context;
  GLDevice device;
  std::unique_ptr<FixedPanel> panel;
};

// The four batches are configured once, before any context exists; Create only points the viewport
// at them later.
OffscreenScene::OffscreenScene() { PrepareSceneBatches(batches); }

OffscreenScene::~OffscreenScene() {
  // There is nothing to release when Create never ran or failed, because both of those leave g
  // null.
  if (!g) return;
  // GL objects can only be freed with the context current; if that fails, neither the atlas nor
  // the device is released.
  if (g->context.MakeCurrent()) {
    atlas.DropDeviceTextures();
    g->device.Release();
  }
}

bool OffscreenScene::Create(int width, int height, std::string& error) {
  g = std::make_unique<Gl>();
  if (!g->context.Create(width, height, error)) {
    g.reset();
    return false;
  }
  if (!g->device.Initialize()) {
    error = "the OpenGL shaders cannot be made";
    g.reset();
    return false;
  }
  g->panel = std::make_unique<FixedPanel>(width, height);
  viewport.SetDevice(&g->device);
  viewport.SetAtlas(&atlas);
  atlas.SetDevice(&g->device);
  viewport.SetCamera(&camera);
  viewport.batchList = &batches;
  viewport.AttachPanel(g->panel.get());
  viewport.SetBackgroundColor(0x808000);
  return true;
}

std::string OffscreenScene::ContextKind() const { return g ? g->context.Kind() : ""; }

void OffscreenScene::OpenLevel(const Session& session, const std::string& programFolder) {
  if (!g) return;
  g->context.MakeCurrent();
  // With the context current, the atlas is emptied first, so pages from a level opened earlier do
  // not remain alongside the new ones.
  atlas.DropDeviceTextures();
  BuildTexturePages(session.level, atlas, 0);
  LoadHelperTextures(atlas, programFolder);
  PrepareScene(state, session.level);
}

QImage OffscreenScene::RenderRoom(const Session& session, const ViewOptions& options) {
  if (!g) return QImage();
  g->context.MakeCurrent();
  // The callback holds session and options by reference and fills state.frame, which
  // CenterCameraBox reads straight after BuildScene.
  viewport.renderCallback = [&] { RenderScene(gl, session, options, state, batches, g->device); };
  // As the room list does: rebuild (which gives the room's frame), centre on
  // the room, then draw the one frame.
  viewport.sceneBuilt = 0;
  viewport.BuildScene();
  CenterCameraBox(viewport, state.frame);
  viewport.Render();
  return g->context.Read();
}

}  // namespace ruvik
