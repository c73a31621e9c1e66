#include "scene/offscreen.h"

#include <algorithm>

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

OffscreenScene::OffscreenScene() = default;

OffscreenScene::~OffscreenScene() {
  if (!g) return;
  if (g->context.MakeCurrent()) {
    view.Atlas().DropDeviceTextures();
    g->device.Release();
  }
}

bool OffscreenScene::Create(int width, int height, std::string& error, bool clampToFaces) {
  g = std::make_unique<Gl>();
  if (!g->context.Create(width, height, error)) {
    g.reset();
    return false;
  }
  g->device.clampToFaces = clampToFaces;
  if (!g->device.Initialize()) {
    error = "the OpenGL shaders cannot be made";
    g.reset();
    return false;
  }
  g->panel = std::make_unique<FixedPanel>(width, height);
  view.Attach(&g->device, g->panel.get());
  return true;
}

bool OffscreenScene::MakeCurrent() { return g && g->context.MakeCurrent(); }

QImage OffscreenScene::ReadBack() { return g->context.Read(); }

std::string OffscreenScene::ContextKind() const { return g ? g->context.Kind() : ""; }

void OffscreenScene::DrawFrame() {
  if (!MakeCurrent()) return;
  view.Viewport().Render();
  g->context.Finish();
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
