// The level scene: what the view draws for a session at every rebuild (the
// selected room, its statics and items), with the view options and the
// selection handed in; centring the camera on the room.
#pragma once

#include <QImage>
#include <set>
#include <string>

#include "inspector/session.h"
#include "render/vertexlayer.h"
#include "render/viewport.h"
#include "scene/meshes.h"
#include "scene/overlays.h"
#include "scene/room.h"
#include "scene/view_options.h"

namespace ruvik {

struct SceneCounts {
  int rooms = 0;
  int rectangles = 0, triangles = 0, skippedFaces = 0;
  int untexturedFaces = 0;  // room faces drawn grey: no texture in the file
  int statics = 0, moveables = 0, sprites = 0, missing = 0;
  int filteredSectors = 0, markerTriangles = 0;  // overlays
  int selectedSector = 0;                        // 1 when the selected sector is outlined
};

// Adds what `c` drew (rooms, faces, statics, items, missing objects; not the
// overlays) to `to`.
void AddDrawnCounts(SceneCounts& to, const SceneCounts& c);

// What the scene keeps between rebuilds of one open level.
struct SceneState {
  Tmesh_list meshes;
  RoomFrame frame;                // of the room drawn last
  QImage sectorMap;               // of the room drawn last
  std::set<int> reportedMissing;  // object ids already told as missing
  SceneCounts counts;             // of the last rebuild
  // The selected camera, sink or flyby camera, drawn over the room.
  std::optional<SceneMarker> marker;
};

// What the status bar and the render summary say of room faces drawn grey
// because the file holds no texture for them ("" for none).
std::string UntexturedFacesNote(int faces);

// After a level is opened: the mesh list, and no missing object told yet.
void PrepareScene(SceneState& state, const Ttrlevel& level);

// Empties the layer and emits the selected room (or `shown`, the room drawn
// in its place: its alternate), its statics and items and redraws the map of
// the selected room (steps before the sort). The selected static is marked
// only in the selected room itself. An object id without a moveable or
// sprite is told once per level through ShowMessage.
void EmitScene(TxGL& gl, const Session& session, const ViewOptions& options, SceneState& state,
               int shown = -1);

// The render callback: EmitScene, sort, build into the batch list.
bool RenderScene(TxGL& gl, const Session& session, const ViewOptions& options, SceneState& state,
                 TVertexBuffer_array& batches, RenderDevice& device, int shown = -1);

// Four batches: 0 solid, 1 and 2 wireframe drawn with the wireframe image,
// 3 (kBlendedBatch) solid and blended, drawn last.
void PrepareSceneBatches(TVertexBuffer_array& batches);

// Copies the frame's box into the viewport's scene box and fits the camera
// to it (the frame is the room drawn last: rebuild before centring).
void CenterCameraBox(TGLViewport& viewport, const RoomFrame& frame);
// CenterCameraBox, then one frame (asked of the panel, drawn at once without one).
void CenterCamera(TGLViewport& viewport, const RoomFrame& frame);

}  // namespace ruvik
