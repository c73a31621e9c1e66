#include "scene/scene_view.h"

#include "scene/helper_images.h"
#include "scene/sector_map.h"

namespace ruvik {

SceneView::SceneView() {
  PrepareSceneBatches(batches);
  viewport.SetCamera(&camera);
  viewport.SetAtlas(&atlas);
  viewport.batchList = &batches;
  viewport.SetBackgroundColor(0x808000);
  viewport.renderCallback = [this] { Build(); };
}

void SceneView::Attach(RenderDevice* device, HostPanel* panel) {
  viewport.SetDevice(device);
  atlas.SetDevice(device);
  viewport.AttachPanel(panel);
}

void SceneView::SetSession(const Session* s) {
  session = s;
  viewport.sceneBuilt = 0;
}

void SceneView::SetOptions(const ViewOptions& o) { options = o; }

void SceneView::LoadHelperTextures(const std::string& programFolder) {
  ruvik::LoadHelperTextures(atlas, programFolder);
  if (session && session->IsOpen()) BuildTextures(session->level, atlas, 0);
}

void SceneView::OpenLevel() {
  if (!session) return;
  if (viewport.Device()) BuildTextures(session->level, atlas, 0);
  PrepareScene(state, session->level);
  viewport.sceneBuilt = 0;
}

void SceneView::Build() {
  RenderDevice* device = viewport.Device();
  if (!device || !session) return;
  RenderScene(gl, *session, options, state, batches, *device);
  if (built) built();
}

void SceneView::CenterCamera() {
  if (!session || session->selectedRoom < 0 || session->selectedRoom >= session->level.numRooms)
    return;
  ruvik::CenterCamera(viewport, ComputeRoomFrame(session->level.rooms[session->selectedRoom]));
}

void SceneView::RenderCentred() {
  viewport.BuildScene();
  CenterCameraBox(viewport, state.frame);
  viewport.Render();
}

PickName SceneView::PickAt(int x, int y) const { return ruvik::PickAt(gl, viewport, x, y); }

}  // namespace ruvik
