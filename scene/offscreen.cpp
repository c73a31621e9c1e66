#include "scene/offscreen.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <algorithm>

#include "render/gl_device.h"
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
  QOpenGLContext context;
  QOffscreenSurface surface;
  std::unique_ptr<QOpenGLFramebufferObject> fbo;
  GLDevice device;
  std::unique_ptr<FixedPanel> panel;
};

OffscreenScene::OffscreenScene() = default;

OffscreenScene::~OffscreenScene() {
  if (!g) return;
  if (g->context.makeCurrent(&g->surface)) {
    view.Atlas().DropDeviceTextures();
    g->device.Release();
    g->fbo.reset();
    g->context.doneCurrent();
  }
}

bool OffscreenScene::Create(int width, int height, std::string& error) {
  g = std::make_unique<Gl>();
  QSurfaceFormat f;
  f.setVersion(3, 3);
  f.setProfile(QSurfaceFormat::CoreProfile);
  f.setDepthBufferSize(24);
  g->context.setFormat(f);
  if (!g->context.create()) {
    error = "no OpenGL context can be made (no display or no OpenGL driver)";
    g.reset();
    return false;
  }
  const QSurfaceFormat made = g->context.format();
  if (made.majorVersion() < 3 || (made.majorVersion() == 3 && made.minorVersion() < 3)) {
    error = "OpenGL 3.3 is not available";
    g.reset();
    return false;
  }
  g->surface.setFormat(made);
  g->surface.create();
  if (!g->context.makeCurrent(&g->surface)) {
    error = "the OpenGL context cannot be made current";
    g.reset();
    return false;
  }
  g->fbo = std::make_unique<QOpenGLFramebufferObject>(
      width, height, QOpenGLFramebufferObject::CombinedDepthStencil);
  if (!g->fbo->isValid() || !g->fbo->bind()) {
    error = "no framebuffer of that size can be made";
    return false;
  }
  if (!g->device.Initialize()) {
    error = "the OpenGL shaders cannot be made";
    return false;
  }
  g->panel = std::make_unique<FixedPanel>(width, height);
  view.Attach(&g->device, g->panel.get());
  return true;
}

bool OffscreenScene::MakeCurrent() {
  if (!g || !g->context.makeCurrent(&g->surface)) return false;
  g->fbo->bind();
  return true;
}

QImage OffscreenScene::ReadBack() {
  g->context.functions()->glFinish();
  return g->fbo->toImage().convertToFormat(QImage::Format_RGB32);
}

void OffscreenScene::OpenLevel(const Session& session, const std::string& programFolder) {
  if (!MakeCurrent()) return;
  view.SetSession(&session);
  view.OpenLevel();
  view.LoadHelperTextures(programFolder);
}

QImage OffscreenScene::RenderRoom(const Session& session, const ViewOptions& options) {
  if (!MakeCurrent()) return QImage();
  view.SetSession(&session);
  view.SetOptions(options);
  view.SetFreeFlight(false);
  view.SetRange(RangeOptions{});
  // As the room list does: rebuild (which gives the room's frame), centre on
  // the room, then draw the one frame.
  view.Viewport().sceneBuilt = 0;
  view.RenderCentred();
  return ReadBack();
}

QImage OffscreenScene::RenderLevel(const Session& session, const ViewOptions& options,
                                   const RangeOptions& range, const FlightCamera* camera) {
  if (!MakeCurrent()) return QImage();
  view.SetSession(&session);
  view.SetOptions(options);
  view.SetRange(range);
  view.SetFreeFlight(true);
  if (camera) {
    view.SetFlight(*camera);
  } else {
    const std::vector<int> rooms = RoomsToDraw(session.level, session.selectedRoom, range);
    const double aspect = double(g->panel->Width()) / std::max(1, g->panel->Height());
    view.SetFlight(Overview(RoomsBox(session.level, rooms), aspect));
  }
  view.Viewport().sceneBuilt = 0;
  view.Viewport().Render();
  return ReadBack();
}

}  // namespace ruvik
