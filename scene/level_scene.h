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

// What one room put into the layer, kept until the room, its items or the
// view options change: its records in emission order, the box around them
// (scene units, before the world matrix) and where they went in the batches.
struct RoomChunk {
  int room = -1;
  TxGL gl;
  Vec3 min, max;
  SceneCounts counts;           // of this room alone
  std::vector<uint16_t> items;  // the room's item list it was emitted with
  bool stale = true;            // to be emitted again
  // One run of vertices per batch and texture the room has, in the order
  // the batches hold them.
  struct Run {
    uint16_t batch = 0;
    int32_t texture = 0;
    uint32_t first = 0, count = 0;
    bool operator==(const Run&) const = default;
  };
  std::vector<Run> runs;
};

struct LevelLayer {
  TVertexBuffer_array batches;
  std::vector<RoomChunk> cache;  // by room number
  // As built: the rooms drawn, in order, their frame and the options.
  std::vector<int> rooms;
  SceneOrigin origin;
  ViewOptions options;
  RangeOptions range;
  SceneCounts counts;
  size_t vertices = 0;  // in the batches
  bool stale = true;    // every room to be emitted again
  bool laidOut = false;
  // What the last update did: rooms emitted, and whether the batches were
  // written whole or only the emitted rooms' runs.
  struct Work {
    int emitted = 0;
    bool whole = false;
    int patched = 0;
  } work;

  // The chunk of room r, or null when it was never emitted.
  const RoomChunk* Chunk(int r) const {
    return r >= 0 && size_t(r) < cache.size() && cache[size_t(r)].room == r ? &cache[size_t(r)]
                                                                            : nullptr;
  }
};

// The shift (scene units before the scale of 2) that moves room r from its
// own frame into the frame of `origin`, for TxGL::Translate.
Vec3 RoomShift(const SceneOrigin& origin, const troom& room);

// Brings the layer to `rooms` (faces, statics, items; portals when asked) in
// the frame of `origin`, every tag carrying its room; nothing is drawn as
// selected. Only rooms not emitted yet, or changed since (MarkRoomChanged,
// MarkItemChanged, a changed item list, other options), are emitted again.
// When they fill the same runs as before only those runs are written to the
// batches; otherwise the batches are laid out anew (batch, then texture, then
// room order, then emission order) and written whole. A missing object is
// told once per level (`state`). False when a vertex buffer could not be made.
bool UpdateLevel(LevelLayer& layer, const Session& session, const ViewOptions& options,
                 const RangeOptions& range, const std::vector<int>& rooms,
                 const SceneOrigin& origin, SceneState& state, RenderDevice& device);

// An edit changed room r (its faces, flags or statics) or item i: the rooms
// that draw it are emitted again at the next update.
void MarkRoomChanged(LevelLayer& layer, int r);
void MarkItemChanged(LevelLayer& layer, int item);

// The selection over the layer: the box of the selected room's shown room
// as a yellow outline, and the selected item and static as the one-room view
// draws them.
void EmitSelection(TxGL& gl, const Session& session, const ViewOptions& options,
                   const LevelLayer& layer, SceneState& state);

// The nearest face, item, static or portal of the layer under panel pixel
// (x, y); rooms whose box the ray misses are not searched.
PickName PickLevel(const LevelLayer& layer, const TGLViewport& viewport, int x, int y);

}  // namespace ruvik
