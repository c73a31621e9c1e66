// One 3D view of a session: the texture atlas, the viewport and its camera,
// the vertex layer and the batches, built from the session's level and drawn
// on demand. The window, the offscreen renderer, the tests and the benchmarks
// all set up the view through this class; none of it needs a widget.
#pragma once

#include <functional>
#include <string>

#include "inspector/session.h"
#include "render/textures.h"
#include "render/vertexlayer.h"
#include "render/viewport.h"
#include "scene/pickname.h"
#include "scene/scene.h"

namespace ruvik {

class SceneView {
 public:
  SceneView();
  SceneView(const SceneView&) = delete;
  SceneView& operator=(const SceneView&) = delete;

  // Draws through `device` on `panel` (an offscreen surface, a recording
  // device): the viewport and the atlas use the device. A window's GL panel
  // does this itself when its context is made.
  void Attach(RenderDevice* device, HostPanel* panel);

  // The session whose level is shown; it must outlive the view.
  void SetSession(const Session* session);
  const Session* GetSession() const { return session; }
  void SetOptions(const ViewOptions& options);
  const ViewOptions& Options() const { return options; }

  // Once a device exists: the two helper images, and the open level's pages.
  void LoadHelperTextures(const std::string& programFolder);
  // After the session opened a level: its pages as textures (when a device
  // exists) and the mesh list. The scene is built again before the next frame.
  void OpenLevel();

  // The render callback: emits what is shown and builds the batches.
  // Messages of the scene (a missing object) go through ShowMessage.
  void Build();
  // What is shown changed: built again before the next frame.
  void Rebuild() { viewport.Rebuild(); }
  // Fits the camera to the selected room as "Center Camera" does (the box
  // comes from the level, so nothing is built here) and asks for a frame.
  void CenterCamera();
  // Builds if needed, centres on the selected room and draws one frame.
  void RenderCentred();

  // What the view shows at panel pixel (x, y) (kind 0 for nothing).
  PickName PickAt(int x, int y) const;

  // Run after every build (the window shows the new sector map).
  std::function<void()> built;

  TGLViewport& Viewport() { return viewport; }
  const TGLViewport& Viewport() const { return viewport; }
  TGLCamera& Camera() { return camera; }
  Td3dTexture_buffer& Atlas() { return atlas; }
  TxGL& Layer() { return gl; }
  const TxGL& Layer() const { return gl; }
  TVertexBuffer_array& Batches() { return batches; }
  SceneState& State() { return state; }
  const SceneState& State() const { return state; }

 private:
  Td3dTexture_buffer atlas;
  TGLViewport viewport;
  TGLCamera camera;
  TxGL gl;
  TVertexBuffer_array batches;
  SceneState state;
  ViewOptions options;
  const Session* session = nullptr;
};

}  // namespace ruvik
