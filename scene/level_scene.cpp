#include "scene/level_scene.h"

#include <algorithm>
#include <limits>

#include "level/messages.h"
#include "scene/meshes.h"

namespace ruvik {

namespace {

constexpr uint32_t kOutlineColour = 0x00FFFF;  // yellow (0x00BBGGRR)

bool HasRoom(const Ttrlevel& level, int r) {
  return r >= 0 && r < level.numRooms && size_t(r) < level.rooms.size();
}

// Writes the room into the tags of records [begin, end).
void MarkRoom(TxGL& gl, size_t begin, size_t end, int room) {
  for (size_t i = begin; i < end; ++i) {
    PickName name = PickName::FromTag(gl.Emitted(i).tag);
    name.room = room;
    gl.Emitted(i).tag = name.Tag();
  }
}

void Bounds(const TxGL& gl, RoomChunk& c) {
  const float inf = std::numeric_limits<float>::infinity();
  c.min = {inf, inf, inf};
  c.max = {-inf, -inf, -inf};
  for (size_t i = c.begin; i < c.end; ++i) {
    const tvertex_record& r = gl.Emitted(i);
    c.min = {std::min(c.min.x, r.x), std::min(c.min.y, r.y), std::min(c.min.z, r.z)};
    c.max = {std::max(c.max.x, r.x), std::max(c.max.y, r.y), std::max(c.max.z, r.z)};
  }
}

// A quad seen from both sides.
void TwoSidedQuad(TxGL& gl, const TxGL::V (&p)[4]) {
  gl.Quad(p[0], p[1], p[2], p[3]);
  gl.Quad(p[0], p[3], p[2], p[1]);
}

// The portals of room r, in its own frame, as outlines tagged with the room
// they lead to.
void EmitPortals(TxGL& gl, const troom& room, const RoomFrame& f) {
  gl.SetBatch(1);
  gl.SetTexture(kWireframeTexture);
  gl.SetColorValue(kOutlineColour);
  const double numX = room.numXSectors, numZ = room.numZSectors;
  const size_t n = std::min<size_t>(room.numPortals, room.portals.size());
  for (size_t k = 0; k < n; ++k) {
    const Portal& p = room.portals[k];
    gl.SetTag(PickName{kPickPortal, p.adjoiningRoom}.Tag());
    TxGL::V q[4];
    for (int c = 0; c < 4; ++c)
      q[c] = TxGL::V{float(p.vertices[c][0] / 1024.0 - numX / 2),
                     float(f.offsetY - p.vertices[c][1] / 1024.0),
                     float(numZ / 2 - p.vertices[c][2] / 1024.0), 0, 0};
    TwoSidedQuad(gl, q);
  }
  gl.SetColorValue(0xFFFFFF);
}

// The room's box in its own frame (the frame's box, whose z runs from
// +numZ/2 down to -numZ/2 in scene terms).
void EmitBox(TxGL& gl, const troom& room, const RoomFrame& f) {
  const float x0 = float(f.boxMinX), x1 = float(f.boxMaxX);
  const float y0 = float(f.offsetY - room.yBottom / 1024.0),
              y1 = float(f.offsetY - room.yTop / 1024.0);
  const float z0 = float(room.numZSectors / 2.0), z1 = float(-room.numZSectors / 2.0);
  const TxGL::V c[8] = {{x0, y0, z0, 0, 0}, {x1, y0, z0, 0, 0}, {x1, y1, z0, 0, 0},
                        {x0, y1, z0, 0, 0}, {x0, y0, z1, 0, 0}, {x1, y0, z1, 0, 0},
                        {x1, y1, z1, 0, 0}, {x0, y1, z1, 0, 0}};
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
  for (const auto& face : faces) {
    const TxGL::V q[4] = {c[face[0]], c[face[1]], c[face[2]], c[face[3]]};
    TwoSidedQuad(gl, q);
  }
}

ItemDrawContext Context(const Session& session, const ViewOptions& options, SceneState& state) {
  ItemDrawContext context;
  context.catalog = &session.catalog;
  context.wireframeObjects = options.wireframeObjects;
  context.lighting = options.lighting;
  context.missing = [&state](int objectId) {
    if (state.reportedMissing.insert(objectId).second)
      ShowMessage("Object ID" + std::to_string(objectId) + " is missing.");
  };
  return context;
}

}  // namespace

Vec3 RoomShift(const SceneOrigin& origin, const troom& room) {
  const SceneOrigin r = RoomOrigin(room);
  return Vec3{float((r.x - origin.x) / 1024), float((origin.y - r.y) / 1024),
              float((origin.z - r.z) / 1024)};
}

void EmitLevel(LevelLayer& layer, const Session& session, const ViewOptions& options,
               const RangeOptions& range, const std::vector<int>& rooms, const SceneOrigin& origin,
               SceneState& state) {
  const Ttrlevel& level = session.level;
  TxGL& gl = layer.gl;
  SceneCounts counts;
  layer.chunks.clear();
  gl.Clear(-1);
  gl.DefaultTexture = kTexturedRoomTexture;
  gl.LoadIdentity();
  gl.Scale(2.0f, 2.0f, 2.0f);
  ItemDrawContext context = Context(session, options, state);
  for (int r : rooms) {
    if (!HasRoom(level, r)) continue;
    const troom& room = level.rooms[size_t(r)];
    RoomChunk chunk;
    chunk.room = r;
    chunk.begin = gl.EmittedCount();
    const Vec3 shift = RoomShift(origin, room);
    gl.PushMatrix();
    gl.Translate(shift.x, shift.y, shift.z);
    RoomFrame frame;
    const RoomDrawCounts faces = DrawRoom(gl, level, r, options, frame);
    counts.rectangles += faces.rectangles;
    counts.triangles += faces.triangles;
    counts.skippedFaces += faces.skipped;
    counts.untexturedFaces += faces.untextured;
    gl.SetBatch(options.wireframeObjects ? 1 : 0);
    if (!options.hideStaticMesh)
      counts.statics += DrawStatics(gl, state.meshes, level, r, -1, frame, options.lighting);
    if (!options.hideItems && size_t(r) < session.roomItemLists.size()) {
      context.roomItems = &session.roomItemLists[size_t(r)].items;
      const ItemDrawCounts items = DrawItems(gl, state.meshes, level, r, context, frame);
      counts.moveables += items.moveables;
      counts.sprites += items.sprites;
      counts.missing += items.missing;
    }
    if (range.outlinePortals) EmitPortals(gl, room, frame);
    gl.PopMatrix();
    chunk.end = gl.EmittedCount();
    MarkRoom(gl, chunk.begin, chunk.end, r);
    Bounds(gl, chunk);
    layer.chunks.push_back(chunk);
    ++counts.rooms;
  }
  layer.rooms = rooms;
  layer.origin = origin;
  layer.options = options;
  layer.range = range;
  layer.counts = counts;
}

void EmitSelection(TxGL& gl, const Session& session, const ViewOptions& options,
                   const LevelLayer& layer, SceneState& state) {
  const Ttrlevel& level = session.level;
  gl.Clear(-1);
  gl.DefaultTexture = kTexturedRoomTexture;
  gl.LoadIdentity();
  gl.Scale(2.0f, 2.0f, 2.0f);
  const int selected = session.selectedRoom;
  if (!HasRoom(level, selected)) return;
  const int shown = std::find(layer.rooms.begin(), layer.rooms.end(), selected) != layer.rooms.end()
                        ? selected
                        : ShownRoom(level, selected, layer.range.flipped, layer.range.flipGroup);
  if (HasRoom(level, shown)) {
    const troom& room = level.rooms[size_t(shown)];
    const Vec3 shift = RoomShift(layer.origin, room);
    gl.PushMatrix();
    gl.Translate(shift.x, shift.y, shift.z);
    gl.SetBatch(2);
    gl.SetTexture(kWireframeTexture);
    gl.SetColorValue(kOutlineColour);
    EmitBox(gl, room, ComputeRoomFrame(room));
    gl.PopMatrix();
  }
  // The selected item, red, over its solid self, in the room it stands in.
  const int item = session.selectedItem;
  if (item < 0 || options.hideItems) return;
  for (const int r : layer.rooms) {
    if (size_t(r) >= session.roomItemLists.size()) continue;
    const std::vector<uint16_t>& list = session.roomItemLists[size_t(r)].items;
    if (std::find(list.begin(), list.end(), uint16_t(item)) == list.end()) continue;
    const std::vector<uint16_t> only{uint16_t(item)};
    ItemDrawContext context = Context(session, options, state);
    context.roomItems = &only;
    context.selectedItem = item;
    const troom& room = level.rooms[size_t(r)];
    const Vec3 shift = RoomShift(layer.origin, room);
    gl.PushMatrix();
    gl.Translate(shift.x, shift.y, shift.z);
    DrawItems(gl, state.meshes, level, r, context, ComputeRoomFrame(room));
    gl.PopMatrix();
    break;
  }
}

namespace {
// Whether the ray meets the box (slab test), at any distance ahead.
bool RayHitsBox(const PickRay& ray, Vec3 lo, Vec3 hi) {
  double t0 = 0, t1 = std::numeric_limits<double>::infinity();
  const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
  const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
  const float a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    if (d[k] == 0) {
      if (o[k] < a[k] || o[k] > b[k]) return false;
      continue;
    }
    double n = (a[k] - o[k]) / d[k], f = (b[k] - o[k]) / d[k];
    if (n > f) std::swap(n, f);
    t0 = std::max(t0, n);
    t1 = std::min(t1, f);
    if (t0 > t1) return false;
  }
  return true;
}
}  // namespace

PickName PickLevel(const LevelLayer& layer, const TGLViewport& viewport, int x, int y) {
  PickRay ray;
  if (!MakePickRay(viewport, x, y, ray)) return {};
  // The ray into the layer's own coordinates: the world matrix turns and
  // moves without scaling, so distances stay as they are.
  const Matrix inverse = Inverse(viewport.world);
  const Vec3 origin = TransformPoint(ray.origin, inverse);
  const Vec3 ahead = TransformPoint(ray.origin + ray.direction, inverse);
  const PickRay local{origin, ahead - origin};
  const TxGL& gl = layer.gl;
  bool hit = false;
  float best = 0;
  size_t bestIndex = 0;
  for (const RoomChunk& c : layer.chunks) {
    // A little slack keeps faces lying on the box itself.
    const Vec3 slack{0.001f, 0.001f, 0.001f};
    if (c.begin == c.end || !RayHitsBox(local, c.min - slack, c.max + slack)) continue;
    for (size_t i = c.begin; i + 2 < c.end; i += 3) {
      const tvertex_record& a = gl.Emitted(i);
      const tvertex_record& b = gl.Emitted(i + 1);
      const tvertex_record& d = gl.Emitted(i + 2);
      float distance = 0;
      if (!HitTriangle(local, {a.x, a.y, a.z}, {b.x, b.y, b.z}, {d.x, d.y, d.z}, distance))
        continue;
      if (!hit || distance < best) {
        hit = true;
        best = distance;
        bestIndex = i;
      }
    }
  }
  return hit ? PickName::FromTag(gl.Emitted(bestIndex).tag) : PickName{};
}

}  // namespace ruvik
