// What the 3D view draws over the room: the tint of the sectors the sector
// filters match, and a marker for a selected camera, sink or flyby camera
// (with a line along its view direction when it has one). Both go to the
// wireframe batch 2, so the room stays visible under them.
#pragma once

#include <optional>

#include "inspector/session.h"
#include "render/vertexlayer.h"
#include "scene/room.h"

namespace ruvik {

constexpr uint16_t kOverlayBatch = 2;

// Emits one tinted outline (with its diagonal) just above the floor of each
// sector of room r that the session's filters match; returns their number.
int DrawSectorOverlay(TxGL& gl, const Session& session, int r, const RoomFrame& frame);

// A point of the level (world units) to mark, and where it looks.
struct SceneMarker {
  int x = 0, y = 0, z = 0;
  std::optional<std::array<int, 3>> target;  // a point it looks at
  uint32_t colour = 0x00FFFF;                // 0x00BBGGRR
};
// The marker of camera `index` (looking at the item of a look-at command
// that a trigger using it holds, when there is one), of a flyby camera
// (looking at its target), or nothing when there is no such record.
std::optional<SceneMarker> CameraMarker(const Session& session, int index);
std::optional<SceneMarker> FlybyMarker(const Session& session, int index);

// Emits a small diamond at the marker and a thin wedge to its target;
// returns the triangles emitted.
int DrawMarker(TxGL& gl, const SceneMarker& marker, const RoomFrame& frame);

}  // namespace ruvik
