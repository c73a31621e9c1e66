// A view of several rooms at once: the rooms of the range in one frame,
// emitted into a layer of their own that is built when what it shows changes
// (a level opened, an edit, a range, flip or view option) and not when the
// camera moves or the selection changes; the selection is drawn over it by a
// small second layer. Picking finds the nearest face of any drawn room.
#pragma once

#include <vector>

#include "inspector/session.h"
#include "render/vertexlayer.h"
#include "render/viewport.h"
#include "scene/level_range.h"
#include "scene/pickname.h"
#include "scene/scene.h"

namespace ruvik {

// What one room put into the layer: its records in emission order and the
// box around them (scene units, before the world matrix).
struct RoomChunk {
  int room = -1;
  size_t begin = 0, end = 0;
  Vec3 min, max;
};

struct LevelLayer {
  TxGL gl;
  TVertexBuffer_array batches;
  std::vector<RoomChunk> chunks;
  // As built: the rooms, their frame and the options they were drawn with.
  std::vector<int> rooms;
  SceneOrigin origin;
  ViewOptions options;
  RangeOptions range;
  SceneCounts counts;
  bool stale = true;
};

// The shift (scene units before the scale of 2) that moves room r from its
// own frame into the frame of `origin`, for TxGL::Translate.
Vec3 RoomShift(const SceneOrigin& origin, const troom& room);

// Emits `rooms` (faces, statics, items; portals when asked) into the layer
// in the frame of `origin`: every tag carries its room. Nothing is drawn as
// selected. A missing object is told once per level (`state`).
void EmitLevel(LevelLayer& layer, const Session& session, const ViewOptions& options,
               const RangeOptions& range, const std::vector<int>& rooms, const SceneOrigin& origin,
               SceneState& state);

// The selection over the layer: the box of the selected room's shown room
// as a yellow outline, and the selected item as the one-room view draws it.
void EmitSelection(TxGL& gl, const Session& session, const ViewOptions& options,
                   const LevelLayer& layer, SceneState& state);

// The nearest face, item, static or portal of the layer under panel pixel
// (x, y); rooms whose box the ray misses are not searched.
PickName PickLevel(const LevelLayer& layer, const TGLViewport& viewport, int x, int y);

}  // namespace ruvik
