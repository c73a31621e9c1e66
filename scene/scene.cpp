/*
 * Assembles one scene frame from a session. PrepareScene resets the per-level state and the mesh
 * list after a level opens. EmitScene then fills the vertex layer with the room, statics, items,
 * sector overlays and marker, and stores the counts, frame and sector map in SceneState.
 * RenderScene sorts the layer and builds it into the four batches that PrepareSceneBatches
 * configures, and CenterCameraBox fits the view to the frame EmitScene stored.
 */
#include "scene/scene.h"

#include "level/messages.h"
#include "scene/sector_map.h"

namespace ruvik {

void AddDrawnCounts(SceneCounts& to, const SceneCounts& c) {
  to.rooms += c.rooms;
  to.rectangles += c.rectangles;
  to.triangles += c.triangles;
  to.skippedFaces += c.skippedFaces;
  to.untexturedFaces += c.untexturedFaces;
  to.statics += c.statics;
  to.moveables += c.moveables;
  to.sprites += c.sprites;
  // Only counts of drawn objects are summed here; the overlay counts are not added.
  to.missing += c.missing;
}

std::string UntexturedFacesNote(int faces) {
  if (faces <= 0) return "";
  return std::to_string(faces) + (faces == 1 ? " face has" : " faces have") +
         " no texture in the file (drawn grey)";
}

void PrepareScene(SceneState& state, const Ttrlevel& level) {
  BuildMeshList(state.meshes, level);
  state.frame = RoomFrame{};
  state.sectorMap = QImage();
  // Clearing the set lets each missing object id be reported again in the newly opened level.
  state.reportedMissing.clear();
  state.counts = SceneCounts{};
  state.marker.reset();
}

void EmitScene(TxGL& gl, const Session& session, const ViewOptions& options, SceneState& state,
               int shown) {
  const Ttrlevel& level = session.level;
  SceneCounts counts;
  gl.Clear(-1);
  gl.DefaultTexture = kTexturedRoomTexture;  // flat-coloured faces show on it
  gl.SetBatch(0);
  gl.LoadIdentity();
  gl.Scale(2.0f, 2.0f, 2.0f);
  // A non-negative shown index overrides the selected room. The selected static is highlighted
  // only when the room drawn is the selected one.
  const int r = shown >= 0 ? shown : session.selectedRoom;
  const int selectedStatic = r == session.selectedRoom ? session.selectedStatic : -1;
  const RoomDrawCounts room =
      DrawRoom(gl, level, r, options, state.frame, &state.meshes.faceTextures);
  // The room counts as drawn only when r is within numRooms.
  counts.rooms = r >= 0 && r < level.numRooms ? 1 : 0;
  counts.rectangles = room.rectangles;
  counts.triangles = room.triangles;
  counts.skippedFaces = room.skipped;
  counts.untexturedFaces = room.untextured;
  gl.SetBatch(options.wireframeObjects ? 1 : 0);
  if (!options.hideStaticMesh)
    counts.statics =
        DrawStatics(gl, state.meshes, level, r, selectedStatic, state.frame, options.lighting);
  // Items are drawn only when the session holds an item list for this room.
  if (!options.hideItems && r >= 0 && size_t(r) < session.roomItemLists.size()) {
    ItemDrawContext context;
    context.catalog = &session.catalog;
    context.roomItems = &session.roomItemLists[size_t(r)].items;
    context.selectedItem = session.selectedItem;
    context.wireframeObjects = options.wireframeObjects;
    context.lighting = options.lighting;
    context.missing = [&state](int objectId) {
      // Once per object id per level: every click rebuilds.
      if (state.reportedMissing.insert(objectId).second)
        ShowMessage("Object ID " + std::to_string(objectId) + " is missing.");
    };
    const ItemDrawCounts items = DrawItems(gl, state.meshes, level, r, context, state.frame);
    counts.moveables = items.moveables;
    counts.sprites = items.sprites;
    counts.missing = items.missing;
  }
  counts.filteredSectors = DrawSectorOverlay(gl, session, r, state.frame);
  counts.selectedSector = DrawSelectedSector(gl, session, r, state.frame);
  if (state.marker && r >= 0) counts.markerTriangles = DrawMarker(gl, *state.marker, state.frame);
  // The sector map always follows the selected room, even when a different room is shown.
  state.sectorMap = DrawSectorMap(session, session.selectedRoom);
  state.counts = counts;
}

bool RenderScene(TxGL& gl, const Session& session, const ViewOptions& options, SceneState& state,
                 TVertexBuffer_array& batches, RenderDevice& device, int shown) {
  EmitScene(gl, session, options, state, shown);
  gl.Sort();
  // The layer is sorted before Build turns it into the batches; a false result means Build failed.
  return gl.Build(batches, device);
}

void PrepareSceneBatches(TVertexBuffer_array& batches) {
  // Batch 0 is solid, batches 1 and 2 are wireframe in the helper image, and batch 3 is blended.
  // These are the indices that the room and overlay code write to.
  batches.Prepare(4);
  batches.items[0].fillMode = FillMode::Solid;
  for (int i : {1, 2}) {
    batches.items[i].fillMode = FillMode::Wireframe;
    batches.items[i].textureId = kWireframeTexture;
    batches.items[i].singleTexture = true;
  }
  batches.items[kBlendedBatch].fillMode = FillMode::Solid;
  batches.items[kBlendedBatch].blended = true;
}

void CenterCameraBox(TGLViewport& viewport, const RoomFrame& f) {
  viewport.boxMin[0] = f.boxMinX;
  viewport.boxMin[1] = f.boxMinY;
  viewport.boxMin[2] = f.boxMinZ;
  viewport.boxMax[0] = f.boxMaxX;
  viewport.boxMax[1] = f.boxMaxY;
  viewport.boxMax[2] = f.boxMaxZ;
  // FitView works from the box just written, so all six bounds must be set before it is called.
  viewport.FitView();
}

void CenterCamera(TGLViewport& viewport, const RoomFrame& frame) {
  CenterCameraBox(viewport, frame);
  // One frame, drawn by the panel when it can (its context current).
  viewport.DrawFrame();
}

}  // namespace ruvik
