/*
 * Builds the multi-room view as one vertex layer and draws its selection overlay and picking on
 * top of it. EmitRoom records each room alone into the room's RoomChunk, shifted into the layer's
 * shared frame and tagged with its room. UpdateLevel re-emits only the stale chunks, then either
 * patches those chunks' runs in place or has LayOut regroup every chunk's records by batch and
 * texture and rewrite the vertex buffers. LayOut must have run successfully before Patch, because
 * Patch writes at the run offsets LayOut assigned. EmitSelection and PickLevel read the layer's
 * rooms, origin and chunk records as the last update left them.
 */
#include "scene/level_scene.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

#include "level/messages.h"
#include "scene/meshes.h"

namespace ruvik {

namespace {

constexpr uint32_t kOutlineColour = 0x00FFFF;  // yellow (0x00BBGGRR)

// Indexes only below both the header's room count and the loaded vector's size, so either one
// being smaller is enough to reject r.
bool HasRoom(const Ttrlevel& level, int r) {
  return r >= 0 && r < level.numRooms && size_t(r) < level.rooms.size();
}

// The box around the chunk's records.
void TakeBox(RoomChunk& c) {
  // Starting from +inf and -inf lets the first record set both corners; a chunk with no records
  // keeps min above max, and PickLevel skips such chunks before testing their box.
  const float inf = std::numeric_limits<float>::infinity();
  c.min = {inf, inf, inf};
  c.max = {-inf, -inf, -inf};
  for (size_t i = 0; i < c.gl.EmittedCount(); ++i) {
    const tvertex_record& r = c.gl.Emitted(i);
    c.min = {std::min(c.min.x, r.x), std::min(c.min.y, r.y), std::min(c.min.z, r.z)};
    c.max = {std::max(c.max.x, r.x), std::max(c.max.y, r.y), std::max(c.max.z, r.z)};
  }
}

// A quad seen from both sides.
void TwoSidedQuad(TxGL& gl, const TxGL::V (&p)[4]) {
  gl.Quad(p[0], p[1], p[2], p[3]);
  // The same corners in reverse winding, so one of the two quads faces any viewer.
  gl.Quad(p[0], p[3], p[2], p[1]);
}

// The portals of room r, in its own frame, as outlines tagged with the room
// they lead to.
void EmitPortals(TxGL& gl, const troom& room, const RoomFrame& f) {
  gl.SetBatch(1);
  gl.SetTexture(kWireframeTexture);
  gl.SetColorValue(kOutlineColour);
  // Level units become room-frame scene units: x and z are divided by 1024 and centred on the
  // room, with z negated and y taken from the frame's offset; for example, numX 4 and a vertex x
  // of 1024 give 1 - 2 = -1.
  const double numX = room.numXSectors, numZ = room.numZSectors;
  const size_t n = std::min<size_t>(room.numPortals, room.portals.size());
  for (size_t k = 0; k < n; ++k) {
    const Portal& p = room.portals[k];
    // The tag names the room the portal leads to, so picking an outline yields that room.
    gl.SetTag(PickName{kPickPortal, p.adjoiningRoom}.Tag());
    TxGL::V q[4];
    for (int c = 0; c < 4; ++c)
      q[c] = TxGL::V{float(p.vertices[c][0] / 1024.0 - numX / 2),
                     float(f.offsetY - p.vertices[c][1] / 1024.0),
                     float(numZ / 2 - p.vertices[c][2] / 1024.0), 0, 0};
    TwoSidedQuad(gl, q);
  }
  // Resets the colour to white so that records emitted after the portals are not tinted.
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
  // Corners 0-3 lie at z0 and 4-7 at z1, so the rows give the z0 face, the z1 face, the y0 face,
  // the y1 face, the x0 face and the x1 face: six two-sided quads in all.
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
  // Captures state by reference, so state must outlive the context; each object id is reported
  // only the first time it enters reportedMissing.
  context.missing = [&state](int objectId) {
    if (state.reportedMissing.insert(objectId).second)
      ShowMessage("Object ID " + std::to_string(objectId) + " is missing.");
  };
  return context;
}

}  // namespace

Vec3 RoomShift(const SceneOrigin& origin, const troom& room) {
  const SceneOrigin r = RoomOrigin(room);
  // Offsets are the room origin minus the layer origin in x, and the reverse in y and z to match
  // the scene's flipped axes; e.g. room x 5120 against origin x 1024 gives 4, which the scale of 2
  // makes 8 scene units.
  return Vec3{float((r.x - origin.x) / 1024), float((origin.y - r.y) / 1024),
              float((origin.z - r.z) / 1024)};
}

namespace {

// Emits room r alone into its chunk, in the frame of `origin`.
void EmitRoom(RoomChunk& chunk, int r, const Session& session, const ViewOptions& options,
              bool outlinePortals, const SceneOrigin& origin, SceneState& state) {
  const Ttrlevel& level = session.level;
  const troom& room = level.rooms[size_t(r)];
  TxGL& gl = chunk.gl;
  SceneCounts counts;
  chunk.room = r;
  gl.listed = false;  // laid out by LayOut, never sorted
  gl.Clear(-1);
  gl.DefaultTexture = kTexturedRoomTexture;
  gl.SetBatch(0);
  gl.LoadIdentity();
  // The scale comes before the push, so the translate of the room's shift is given in unscaled
  // units.
  gl.Scale(2.0f, 2.0f, 2.0f);
  // Every tag names the room (as PickName::Tag does).
  const bool hasRoom = r <= 0xFFFF;
  gl.SetTagSuffix(
      {uint8_t(hasRoom ? r & 0xFF : 0), uint8_t(hasRoom ? r >> 8 : 0), uint8_t(hasRoom ? 1 : 0)});
  ItemDrawContext context = Context(session, options, state);
  const Vec3 shift = RoomShift(origin, room);
  gl.PushMatrix();
  gl.Translate(shift.x, shift.y, shift.z);
  RoomFrame frame;
  // DrawRoom fills `frame`, which the statics, items and portals below are placed with, so it has
  // to run first.
  const RoomDrawCounts faces = DrawRoom(gl, level, r, options, frame, &state.meshes.faceTextures);
  counts.rectangles = faces.rectangles;
  counts.triangles = faces.triangles;
  counts.skippedFaces = faces.skipped;
  counts.untexturedFaces = faces.untextured;
  // Wireframe objects go to batch 1, the batch the portal outlines use.
  gl.SetBatch(options.wireframeObjects ? 1 : 0);
  if (!options.hideStaticMesh)
    counts.statics = DrawStatics(gl, state.meshes, level, r, -1, frame, options.lighting);
  // The item list is kept even when items are hidden, so UpdateLevel's list comparison and
  // MarkItemChanged see the list this chunk was built from.
  chunk.items.clear();
  if (size_t(r) < session.roomItemLists.size())
    chunk.items = session.roomItemLists[size_t(r)].items;
  if (!options.hideItems && size_t(r) < session.roomItemLists.size()) {
    context.roomItems = &session.roomItemLists[size_t(r)].items;
    const ItemDrawCounts items = DrawItems(gl, state.meshes, level, r, context, frame);
    counts.moveables = items.moveables;
    counts.sprites = items.sprites;
    counts.missing = items.missing;
  }
  // Portals are emitted before PopMatrix so that they share the room's shift.
  if (outlinePortals) EmitPortals(gl, room, frame);
  gl.PopMatrix();
  // The box is taken after every kind of record has been emitted, so picking's box test covers
  // faces, statics, items and portals alike.
  TakeBox(chunk);
  counts.rooms = 1;
  chunk.counts = counts;
  chunk.stale = false;
}

// Texture ids in the order of their texts (printf's %6d): blanks before
// '-' before digits, so "     5" < "    -2" < "    10".
uint64_t TextureOrder(int32_t texture) {
  // The text right-aligned in 6 characters (longer numbers take more), its
  // first 8 characters as a big-endian number.
  char digits[12];
  int n = 0;
  // Negation in unsigned arithmetic handles INT32_MIN too: 0u - 0x80000000 gives 2147483648.
  uint32_t u = texture < 0 ? 0u - uint32_t(texture) : uint32_t(texture);
  do {
    digits[n++] = char('0' + u % 10);
    u /= 10;
  } while (u);
  if (texture < 0) digits[n++] = '-';
  char text[16];
  int length = 0;
  // Pads to width 6 like %6d; a longer text such as "-1234567" gets no padding.
  for (int i = n; i < 6; ++i) text[length++] = ' ';
  while (n > 0) text[length++] = digits[--n];
  uint64_t key = 0;
  // Packing the first eight characters big-endian makes integer order match text order, and the
  // zero bytes past the text put a shorter text before a longer one with the same prefix.
  for (int i = 0; i < 8; ++i) key = key << 8 | uint8_t(i < length ? text[i] : 0);
  return key;
}

bool RunBefore(const RoomChunk::Run& a, const RoomChunk::Run& b) {
  // Batch decides first; the same batch and texture compare equal.
  if (a.batch != b.batch) return a.batch < b.batch;
  return TextureOrder(a.texture) < TextureOrder(b.texture);
}

// A group of records sharing batch and texture.
struct Group {
  uint16_t batch = 0;
  int32_t texture = 0;
  uint32_t count = 0, next = 0;
};

// Finds groups by batch and texture through a small cache of recent ones.
class GroupIndex {
 public:
  uint32_t Find(uint16_t batch, int32_t texture) {
    // The batch fills the high bits and the texture, as unsigned, the low 32; the multiply's top 6
    // bits pick one of the 64 cache slots, and a miss falls back to the map, which appends any new
    // group, so group indices follow first-seen order.
    const uint64_t key = uint64_t(batch) << 32 | uint32_t(texture);
    Slot& slot = cache[(key * 0x9E3779B97F4A7C15ull) >> 58];
    if (slot.key == key) return slot.group;
    auto [it, added] = index.try_emplace(key, uint32_t(groups.size()));
    if (added) groups.push_back(Group{batch, texture, 0, 0});
    slot = Slot{key, it->second};
    return it->second;
  }
  std::vector<Group> groups;

 private:
  struct Slot {
    // An empty slot's key can never match, because real keys keep their top 16 bits zero (batch is
    // 16-bit).
    uint64_t key = ~uint64_t(0);
    uint32_t group = 0;
  };
  std::array<Slot, 64> cache{};
  std::unordered_map<uint64_t, uint32_t> index;
};

void WriteVertex(Vertex24& v, const tvertex_record& r) {
  // Records of this texture id are written with a zero position while keeping their colour and uv.
  if (r.textureId == 9999) {
    v.x = v.y = v.z = 0;
  } else {
    v.x = r.x;
    v.y = r.y;
    v.z = r.z;
  }
  v.diffuse = 0xFF000000u + uint32_t(r.red) * 65536u + uint32_t(r.green) * 256u + uint32_t(r.blue);
  v.u = r.u;
  v.v = r.v;
}

// Records [from, to) of one segment (one texture) into `out`.
void WriteSegment(Vertex24* out, const TxGL& gl, size_t from, size_t to) {
  // A segment holds one texture, so its first record decides which path the whole segment takes.
  if (from < to && gl.Emitted(from).textureId == 9999) {
    for (; from < to; ++from) WriteVertex(*out++, gl.Emitted(from));
    return;
  }
  for (; from < to; ++from, ++out) {
    const tvertex_record& r = gl.Emitted(from);
    out->x = r.x;
    out->y = r.y;
    out->z = r.z;
    out->diffuse = 0xFF000000u | uint32_t(r.red) << 16 | uint32_t(r.green) << 8 | r.blue;
    out->u = r.u;
    out->v = r.v;
  }
}

// The chunk's runs as its records would fill them (first left 0).
std::vector<RoomChunk::Run> RunsOf(const RoomChunk& c, int batches) {
  // The same grouping LayOut does, applied to one chunk; segments at or beyond `batches` are
  // dropped, and the sort matches the order LayOut leaves each chunk's runs in.
  GroupIndex index;
  for (const TxGL::Segment& seg : c.gl.Segments())
    if (seg.batch < batches) index.groups[index.Find(seg.batch, seg.texture)].count += seg.count;
  std::vector<RoomChunk::Run> runs;
  for (const Group& g : index.groups) runs.push_back({g.batch, g.texture, 0, g.count});
  std::sort(runs.begin(), runs.end(), RunBefore);
  return runs;
}

// Writes every drawn room into the batches, laid out anew.
bool LayOut(LevelLayer& layer, RenderDevice& device) {
  TVertexBuffer_array& batches = layer.batches;
  const int count = std::min<int>(batches.count, int(batches.items.size()));
  // If a buffer cannot be made, laidOut stays false, so the next UpdateLevel lays everything out
  // again.
  layer.laidOut = false;  // until every buffer is made
  std::vector<RoomChunk*> chunks;
  for (int r : layer.rooms) chunks.push_back(&layer.cache[size_t(r)]);
  // Each segment's group, and the size of every group.
  GroupIndex index;
  // One entry per segment of every chunk, in the order the write pass reads them back through k;
  // all ones marks a segment whose batch lies beyond count.
  std::vector<uint32_t> groupOf;
  for (const RoomChunk* c : chunks) {
    for (const TxGL::Segment& seg : c->gl.Segments()) {
      if (seg.batch >= count) {
        groupOf.push_back(~uint32_t(0));
        continue;
      }
      groupOf.push_back(index.Find(seg.batch, seg.texture));
      index.groups[groupOf.back()].count += seg.count;
    }
  }
  std::vector<Group>& groups = index.groups;
  std::vector<uint32_t> sorted(groups.size());
  for (uint32_t g = 0; g < sorted.size(); ++g) sorted[g] = g;
  // Sorting indices rather than groups keeps the indices stored in groupOf valid.
  std::sort(sorted.begin(), sorted.end(), [&](uint32_t a, uint32_t b) {
    return RunBefore({groups[a].batch, groups[a].texture, 0, 0},
                     {groups[b].batch, groups[b].texture, 0, 0});
  });
  // Each batch: its buffer sized to its vertices, its ranges one per group.
  std::vector<uint32_t> sizes(size_t(count), 0);
  for (Tvbuffer& b : batches.items) {
    b.rangeCount = 0;
    b.rangeTriangles.clear();
    b.rangeTextures.clear();
  }
  // Each group takes one contiguous span of its batch: groups of 6 and 9 vertices in batch 0 start
  // at 0 and 6, size the batch at 15, and record ranges of 2 and 3 triangles.
  for (uint32_t g : sorted) {
    Group& group = groups[g];
    Tvbuffer& b = batches.items[group.batch];
    group.next = sizes[group.batch];
    sizes[group.batch] += group.count;
    ++b.rangeCount;
    b.rangeTriangles.push_back(group.count / 3);
    b.rangeTextures.push_back(group.texture);
  }
  std::vector<Vertex24*> out(size_t(count), nullptr);
  layer.vertices = 0;
  for (int i = 0; i < count; ++i) {
    Tvbuffer& b = batches.items[size_t(i)];
    const int32_t n = int32_t(sizes[size_t(i)]);
    if (!SizeVertexBuffer(b, n, device)) return false;
    layer.vertices += size_t(n);
    // Only non-empty buffers are locked; a null entry makes the writes below skip that batch.
    if (n != 0) out[size_t(i)] = device.Lock(b.vertexBuffer);
  }
  // Every record to its place; each room's records of one group make one run.
  std::vector<int32_t> runOf(groups.size(), -1);
  size_t k = 0;
  for (RoomChunk* c : chunks) {
    c->runs.clear();
    size_t i = 0;
    for (const TxGL::Segment& seg : c->gl.Segments()) {
      const uint32_t g = groupOf[k++];
      const size_t end = i + seg.count;
      if (g == ~uint32_t(0)) {
        i = end;
        continue;
      }
      Group& group = groups[g];
      // A chunk's records of one group land contiguously, because group.next advances only while
      // this chunk is written, so one run per group spans them all.
      if (runOf[g] < 0) {
        runOf[g] = int32_t(c->runs.size());
        c->runs.push_back({group.batch, group.texture, group.next, 0});
      }
      c->runs[size_t(runOf[g])].count += seg.count;
      if (Vertex24* o = out[group.batch]) WriteSegment(o + group.next, c->gl, i, end);
      group.next += seg.count;
      i = end;
    }
    // Resets only the entries this chunk set, so the next chunk starts with all entries at -1.
    for (const RoomChunk::Run& run : c->runs) runOf[index.Find(run.batch, run.texture)] = -1;
    std::sort(c->runs.begin(), c->runs.end(), RunBefore);
  }
  for (int i = 0; i < count; ++i)
    if (out[size_t(i)]) device.Unlock(batches.items[size_t(i)].vertexBuffer);
  layer.laidOut = true;
  return true;
}

// Writes the chunk's records into its runs, uploading only those.
void Patch(LevelLayer& layer, const RoomChunk& c, RenderDevice& device) {
  const int count = std::min<int>(layer.batches.count, int(layer.batches.items.size()));
  std::vector<Vertex24*> out(c.runs.size(), nullptr);
  std::vector<uint32_t> at(c.runs.size());
  for (size_t k = 0; k < c.runs.size(); ++k) {
    // Each run's first offset comes from the last LayOut or, after a patch check, was carried over
    // from it.
    out[k] = device.Lock(layer.batches.items[c.runs[k].batch].vertexBuffer);
    at[k] = c.runs[k].first;
  }
  size_t i = 0;
  for (const TxGL::Segment& seg : c.gl.Segments()) {
    const size_t end = i + seg.count;
    size_t k = 0;
    // Finds the run of this segment's batch and texture; segments beyond count or without a run
    // are skipped.
    while (k < c.runs.size() && (c.runs[k].batch != seg.batch || c.runs[k].texture != seg.texture))
      ++k;
    if (seg.batch >= count || k == c.runs.size()) {
      i = end;
      continue;
    }
    if (out[k]) WriteSegment(out[k] + at[k], c.gl, i, end);
    at[k] += seg.count;
    i = end;
  }
  for (size_t n = 0; n < c.runs.size(); ++n)
    if (out[n])
      device.UnlockRange(layer.batches.items[c.runs[n].batch].vertexBuffer, c.runs[n].first,
                         c.runs[n].count);
}

}  // namespace

bool UpdateLevel(LevelLayer& layer, const Session& session, const ViewOptions& options,
                 const RangeOptions& range, const std::vector<int>& rooms,
                 const SceneOrigin& origin, SceneState& state, RenderDevice& device) {
  const Ttrlevel& level = session.level;
  layer.work = LevelLayer::Work{};
  // Flip and range choices are absent here: they change which rooms are drawn, not what a chunk
  // holds, and a change in drawn rooms is caught below.
  const bool sameLook =
      layer.options == options && layer.range.outlinePortals == range.outlinePortals &&
      layer.origin.x == origin.x && layer.origin.y == origin.y && layer.origin.z == origin.z;
  // A different room count means a different level, so every chunk is dropped.
  if (layer.cache.size() != level.rooms.size()) {
    layer.cache.clear();
    layer.cache.resize(level.rooms.size());
    layer.stale = true;
  }
  bool whole = false;
  if (layer.stale || !sameLook) {
    for (RoomChunk& c : layer.cache) c.stale = true;
    layer.stale = false;
    whole = true;
  }
  std::vector<int> drawn;
  for (int r : rooms)
    if (HasRoom(level, r)) drawn.push_back(r);
  // Also whole after a failed layout or when the drawn rooms differ, order included.
  whole = whole || !layer.laidOut || drawn != layer.rooms;
  // Buffers dropped with a lost device context are made again.
  for (const Tvbuffer& b : layer.batches.items)
    whole = whole || (b.triangleCount > 0 && (b.vertexBuffer == 0 || b.capacity == 0));
  std::vector<int> patched;
  // A static empty list stands in as the reference for rooms without an item list.
  static const std::vector<uint16_t> kNoItems;
  for (int r : drawn) {
    RoomChunk& c = layer.cache[size_t(r)];
    const std::vector<uint16_t>& items = size_t(r) < session.roomItemLists.size()
                                             ? session.roomItemLists[size_t(r)].items
                                             : kNoItems;
    if (!c.stale && c.room == r && c.items == items) continue;
    // Copies the runs from the last layout before `after` replaces them; EmitRoom leaves runs
    // untouched.
    const std::vector<RoomChunk::Run> before = c.runs;
    EmitRoom(c, r, session, options, range.outlinePortals, origin, state);
    ++layer.work.emitted;
    // Once a whole layout is due, LayOut rebuilds every run, but the remaining stale rooms must
    // still be emitted.
    if (whole) continue;
    // The same runs, of the same sizes: the room is written in place.
    std::vector<RoomChunk::Run> after = RunsOf(c, layer.batches.count);
    bool same = after.size() == before.size();
    for (size_t i = 0; same && i < after.size(); ++i) {
      // Copying `first` leaves batch, texture and count as what is compared; if one texture's
      // count changes, the records no longer fit and the layout becomes whole.
      after[i].first = before[i].first;
      same = after[i] == before[i];
    }
    if (same) {
      c.runs = std::move(after);
      patched.push_back(r);
    } else {
      whole = true;
    }
  }
  layer.rooms = drawn;
  layer.origin = origin;
  layer.options = options;
  layer.range = range;
  layer.counts = SceneCounts{};
  // Counts are summed over every drawn room, including those not emitted this time.
  for (int r : drawn) AddDrawnCounts(layer.counts, layer.cache[size_t(r)].counts);
  if (whole) {
    layer.work.whole = true;
    return LayOut(layer, device);
  }
  for (int r : patched) Patch(layer, layer.cache[size_t(r)], device);
  layer.work.patched = int(patched.size());
  return true;
}

void MarkRoomChanged(LevelLayer& layer, int r) {
  // Room numbers outside the cache are ignored.
  if (r >= 0 && size_t(r) < layer.cache.size()) layer.cache[size_t(r)].stale = true;
}

void MarkItemChanged(LevelLayer& layer, int item) {
  for (RoomChunk& c : layer.cache)
    if (std::find(c.items.begin(), c.items.end(), uint16_t(item)) != c.items.end()) c.stale = true;
}

void EmitSelection(TxGL& gl, const Session& session, const ViewOptions& options,
                   const LevelLayer& layer, SceneState& state) {
  const Ttrlevel& level = session.level;
  // The overlay is cleared before the checks, so it comes out empty when no room is selected.
  gl.Clear(-1);
  gl.DefaultTexture = kTexturedRoomTexture;
  gl.LoadIdentity();
  gl.Scale(2.0f, 2.0f, 2.0f);
  const int selected = session.selectedRoom;
  if (!HasRoom(level, selected)) return;
  // When the selected room is itself drawn, it is outlined as it is, even if it is an alternate;
  // otherwise its shown room is.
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
    // The selected static of the selected room, as a white wireframe over
    // its solid self (the one-room view draws it in wireframe alone).
    const int st = session.selectedStatic;
    gl.SetColorValue(0xFFFFFF);
    // The static index refers to the selected room, so a static is drawn only when that room
    // itself is the one shown.
    if (shown == selected && !options.hideStaticMesh && st >= 0 &&
        size_t(st) < RoomStaticCount(level, room))
      DrawStatic(gl, state.meshes, level, room, size_t(st), true, ComputeRoomFrame(room),
                 options.lighting);
    gl.PopMatrix();
  }
  // The selected item, red, over its solid self, in the room it stands in.
  const int item = session.selectedItem;
  if (item < 0 || options.hideItems) return;
  // Draws the item in the first drawn room whose list holds it, then stops.
  for (const int r : layer.rooms) {
    if (size_t(r) >= session.roomItemLists.size()) continue;
    const std::vector<uint16_t>& list = session.roomItemLists[size_t(r)].items;
    if (std::find(list.begin(), list.end(), uint16_t(item)) == list.end()) continue;
    // A one-item list makes DrawItems draw the selected item alone.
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
  // Starting t0 at 0 discards hits behind the origin, and a ray starting inside the box counts as
  // a hit.
  double t0 = 0, t1 = std::numeric_limits<double>::infinity();
  const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
  const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
  const float a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    // A ray parallel to this axis hits only if its origin lies within the slab.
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
  // The direction is left unnormalised; since the transform does not scale, distances along it
  // keep their size.
  const PickRay local{origin, ahead - origin};
  bool hit = false;
  float best = 0;
  PickTag bestTag{};
  for (const int r : layer.rooms) {
    const RoomChunk& c = layer.cache[size_t(r)];
    const TxGL& gl = c.gl;
    // A little slack keeps faces lying on the box itself.
    const Vec3 slack{0.001f, 0.001f, 0.001f};
    if (gl.EmittedCount() == 0 || !RayHitsBox(local, c.min - slack, c.max + slack)) continue;
    // Records are read three at a time as triangles; a trailing one or two are ignored.
    for (size_t i = 0; i + 2 < gl.EmittedCount(); i += 3) {
      const tvertex_record& a = gl.Emitted(i);
      const tvertex_record& b = gl.Emitted(i + 1);
      const tvertex_record& d = gl.Emitted(i + 2);
      float distance = 0;
      if (!HitTriangle(local, {a.x, a.y, a.z}, {b.x, b.y, b.z}, {d.x, d.y, d.z}, distance))
        continue;
      // The strictly nearest hit wins, so on equal distances the earlier face is kept.
      if (!hit || distance < best) {
        hit = true;
        best = distance;
        // Only the first vertex's tag is read; each record carries the room suffix set by
        // EmitRoom.
        bestTag = a.tag;
      }
    }
  }
  return hit ? PickName::FromTag(bestTag) : PickName{};
}

}  // namespace ruvik
