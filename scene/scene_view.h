// One 3D view of a session: the texture atlas, the viewport and its camera,
// the vertex layer and the batches, built from the session's level and drawn
// on demand. The window, the offscreen renderer, the tests and the benchmarks
// all set up the view through this class; none of it needs a widget.
#pragma once

#include <functional>
#include <string>

#include "inspector/history.h"
#include "inspector/session.h"
#include "render/textures.h"
#include "render/vertexlayer.h"
#include "render/viewport.h"
#include "scene/flight.h"
#include "scene/level_range.h"
#include "scene/level_scene.h"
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
  // Which rooms are drawn, the flipmap and the portal outlines. A change of
  // frame (one room / several rooms) keeps a flying camera where it is and
  // centres an orbiting one on the selected room.
  void SetRange(const RangeOptions& range);
  const RangeOptions& Range() const { return range; }
  // The level changed (an edit): the rooms are emitted again at the next build.
  void LevelChanged() { level.stale = true; }
  // An edit changed only room r (its faces, flags or statics) or only item
  // i: just the rooms that draw it are emitted and sent again.
  void RoomChanged(int r) { MarkRoomChanged(level, r); }
  void ItemChanged(int i) { MarkItemChanged(level, i); }
  // After an edit, an undo or a redo that asks for the scene: an item's
  // change or a room's (its flags, statics or header) marks what it touched,
  // anything else the whole level.
  void LevelEdited(const Change& change);
  // The room drawn for the selected one: its alternate when flipped.
  int ShownRoom() const;

  // Free flight (true) or Orbit around a centre (false, the start). Turning
  // it on starts from where the orbiting camera looks.
  void SetFreeFlight(bool on);
  bool FreeFlight() const { return freeFlight; }
  const FlightCamera& Flight() const { return flight; }
  // Moves the flying camera (and asks for a frame).
  void SetFlight(const FlightCamera& camera);
  // The frame scene coordinates are in now: the selected room's own, or the
  // level's for several rooms.
  SceneOrigin Origin() const;
  // Where "Go To" takes the camera: flying, the end of its path (the caller
  // moves along it); orbiting, the centre is moved there at once.
  FlightCamera GoTo(const GoToTarget& target);
  // The rooms of the last build of several rooms (empty for one room).
  const LevelLayer& Layer3D() const { return level; }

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
  // A flying camera is placed to look at the room from above.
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
  RangeOptions range;
  LevelLayer level;
  SceneOrigin levelOrigin;
  FlightCamera flight;
  bool freeFlight = false;
  const Session* session = nullptr;

  bool SeveralRooms() const { return range.range != ViewRange::SelectedRoom; }
  // The flying camera as it is now in the viewport's camera.
  void ApplyCamera();
  // The orbiting camera's eye and direction as a flying camera.
  FlightCamera FlightFromOrbit() const;
  void Fit(const SceneOrigin& centre, double minX, double maxX, double minY, double maxY,
           double maxZ);
};

}  // namespace ruvik
