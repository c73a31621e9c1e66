/*
 * Turns room records into vertex-layer faces. DrawRoom first computes the room frame, which places
 * the rest of the scene. It then places and lights each vertex once and emits rectangles and
 * triangles through EmitFace, which chooses the texture, batch and colour of each face. The
 * texture helpers derive each object texture's page, bounds and per-corner u, v from its corner
 * bytes, using different rules before kTR4 and from kTR4 on. FaceTextures caches that result per
 * level so DrawRoom can skip per-face lookups.
 */
#include "scene/room.h"

#include <algorithm>
#include <cstdlib>

#include "scene/lighting.h"
#include "scene/pickname.h"

namespace ruvik {

RoomFrame ComputeRoomFrame(const troom& room) {
  const double numX = room.numXSectors, numZ = room.numZSectors;
  // The height is taken as a magnitude, so yTop and yBottom in either order give the same box.
  const double h = std::abs(double(room.yTop) - double(room.yBottom));
  RoomFrame f;
  // With 10 sectors in x and room.x at 2048, offsetX is -5 - 2 = -7, and the room's x then spans
  // -5 to 5.
  f.offsetX = -numX / 2 - room.x / 1024.0;
  // With yBottom 0 and yTop -2048, h is 2048 and offsetY is -1. boxMinY then comes to -1 and
  // boxMaxY to 1, so the room's height is centred on y 0.
  f.offsetY = (room.yBottom - h / 2) / 1024.0;
  f.offsetZ = room.z / 1024.0 + numZ / 2;
  f.boxMinX = -numX / 2;
  f.boxMaxX = f.boxMinX + numX;
  f.boxMinY = f.offsetY - room.yBottom / 1024.0;
  f.boxMaxY = f.boxMinY + h / 1024.0;
  f.boxMinZ = numZ / 2;
  f.boxMaxZ = f.boxMinZ + numZ;
  return f;
}

const ObjectTexture* ObjectTextureAt(const Ttrlevel& level, int t) {
  return t >= 0 && size_t(t) < Held(level.numObjectTextures, level.objectTextures)
             ? &level.objectTextures[size_t(t)]
             : nullptr;
}

namespace {

struct Corner {
  int xc, xp, yc, yp;
};

// Each corner holds four bytes: the coordinate byte and pixel byte for x, then the same pair for
// y.
Corner CornerOf(const ObjectTexture& o, int k) {
  return Corner{o.corners[4 * k], o.corners[4 * k + 1], o.corners[4 * k + 2], o.corners[4 * k + 3]};
}

bool IsTriangle(const ObjectTexture& o) {
  const Corner c3 = CornerOf(o, 3);
  // A fourth corner whose pixel bytes are both zero, or whose coordinate bytes are both zero,
  // marks a three-cornered texture.
  return (c3.xp == 0 && c3.yp == 0) || (c3.xc == 0 && c3.yc == 0);
}

TextureBounds BoundsOf(const Corner (&c)[4], bool triangle) {
  TextureBounds b{c[0].xp, c[0].yp, c[0].xp, c[0].yp};
  for (int k = 1; k < (triangle ? 3 : 4); ++k) {
    b.minX = std::min(b.minX, c[k].xp);
    b.maxX = std::max(b.maxX, c[k].xp);
    b.minY = std::min(b.minY, c[k].yp);
    b.maxY = std::max(b.maxY, c[k].yp);
  }
  return b;
}

}  // namespace

float SubPixelCoordinate(int pixel, int fraction) {
  // Fractions 1 and 255 wrap in 8 bits. Pixel 64 with fraction 1 gives 65/255, and pixel 127 with
  // fraction 255 gives 126/255, one pixel in from each edge. Pixel 64 with fraction 128 gives
  // 64.5/256.
  if (fraction == 1 || fraction == 255) return float(((pixel + fraction) & 0xFF) / 255.0);
  return float((pixel + fraction / 256.0) / 256.0);
}

bool IsTriangleTexture(const Ttrlevel& level, int t) {
  const ObjectTexture* o = ObjectTextureAt(level, t);
  return o && IsTriangle(*o);
}

TextureBounds GetTextureBounds(const Ttrlevel& level, int t) {
  const ObjectTexture* o = ObjectTextureAt(level, t);
  if (!o) return {};
  Corner c[4];
  for (int k = 0; k < 4; ++k) c[k] = CornerOf(*o, k);
  return BoundsOf(c, IsTriangle(*o));
}

std::array<float, 8> GetTextureUV(const Ttrlevel& level, int t) {
  std::array<float, 8> uv{};
  const ObjectTexture* o = ObjectTextureAt(level, t);
  if (!o) return uv;
  const bool triangle = IsTriangle(*o);
  Corner c[4];
  bool allZero = true;
  for (int k = 0; k < 4; ++k) {
    c[k] = CornerOf(*o, k);
    allZero = allZero && c[k].xc == 0 && c[k].yc == 0;
  }
  // When every coordinate byte is zero, the corners are rebuilt as the pixel rectangle in the
  // order low-low, high-low, high-high, low-high, with edge fractions 1 and 255.
  if (allZero) {
    // Working copies: the bounding rectangle of the pixel bytes.
    const TextureBounds b = BoundsOf(c, triangle);
    c[0] = {1, b.minX, 1, b.minY};
    c[1] = {255, b.maxX, 1, b.minY};
    c[2] = {255, b.maxX, 255, b.maxY};
    c[3] = {1, b.minX, 255, b.maxY};
  }
  if (level.LevelVersion < kTR4) {
    // The coordinate byte is the corner's sub-pixel fraction. The original
    // tools write only 1 (low edge) and 255 (high edge); those keep the
    // one-pixel nudge inwards, which keeps neighbouring textures from being
    // filtered in at the edges. Any other fraction places the corner inside
    // its pixel.
    for (int k = 0; k < 4; ++k) {
      // A zero coordinate byte is read as 1, the low-edge nudge.
      uv[2 * k] = SubPixelCoordinate(c[k].xp, c[k].xc == 0 ? 1 : c[k].xc);
      uv[2 * k + 1] = SubPixelCoordinate(c[k].yp, c[k].yc == 0 ? 1 : c[k].yc);
    }
    return uv;
  }
  int nx[4], ny[4];
  const TextureBounds b = BoundsOf(c, triangle);
  for (int k = 0; k < 4; ++k) {
    // From kTR4 on, the nudge depends on where the corner sits within the bounds. With x from 0 to
    // 63, the corner at 63 wraps to (63 + 255) & 0xFF = 62, and the corner at 0 moves to 1.
    nx[k] = c[k].xp > b.minX ? 255 : 1;
    ny[k] = c[k].yp > b.minY ? 255 : 1;
  }
  // A triangle's unused fourth corner gets no nudge, so its u, v are just its pixel bytes divided
  // by 255.
  if (triangle) nx[3] = ny[3] = 0;
  // 8-bit sums: 255 steps one pixel in from a high edge, 1 from a low edge.
  for (int k = 0; k < 4; ++k) {
    uv[2 * k] = float(((c[k].xp + nx[k]) & 0xFF) / 255.0);
    uv[2 * k + 1] = float(((c[k].yp + ny[k]) & 0xFF) / 255.0);
  }
  return uv;
}

bool GetFaceTexture(const Ttrlevel& level, uint16_t word, FaceTexture& out) {
  // Only the low 12 bits index the object texture; this function ignores the top four bits.
  const int t = word & 0x0FFF;
  const ObjectTexture* o = ObjectTextureAt(level, t);
  if (!o) return false;
  out.page = o->textile & 0x0FFF;
  out.uv = GetTextureUV(level, t);
  out.blended = o->attribute >= 2;
  return true;
}

bool GetFaceTextureOrGrey(const Ttrlevel& level, uint16_t word, FaceTexture& out) {
  if (GetFaceTexture(level, word, out)) return true;
  out = FaceTexture{kUntexturedId, {}, false};
  return false;
}

RoomPoint RoomVertexPosition(const troom& room, size_t i, int32_t version) {
  // Layered rooms of kTRC use their 28-byte vertices when index i has one. Otherwise the 8-byte
  // form is used, with x and z read unsigned so values above 32767 stay positive.
  if (version == kTRC && room.numLayers > 0 && i < room.vertices28.size()) {
    const RoomVertex28& v = room.vertices28[i];
    return RoomPoint{v.x, v.y, v.z};
  }
  const RoomVertex8& v = room.vertices8[i];
  return RoomPoint{double(uint16_t(v.x)), double(v.y), double(uint16_t(v.z))};
}

std::vector<FaceTexture> FaceTextures(const Ttrlevel& level) {
  std::vector<FaceTexture> table(Held(level.numObjectTextures, level.objectTextures));
  for (size_t t = 0; t < table.size(); ++t) {
    const ObjectTexture& o = level.objectTextures[t];
    table[t] = FaceTexture{o.textile & 0x0FFF, GetTextureUV(level, int(t)), o.attribute >= 2};
  }
  return table;
}

namespace {

// How one face came out.
enum class FaceResult { Drawn, Untextured, Skipped };

// A room vertex as the layer places it, with its colour.
struct PlacedVertex {
  Vec3 p;
  LightColour c;
};

// Emits one face of up to four corners; Skipped when it names a vertex
// outside the room.
template <size_t N>
FaceResult EmitFace(TxGL& gl, const Ttrlevel& level, const std::vector<FaceTexture>* table,
                    const std::vector<PlacedVertex>& placed, const uint16_t (&corners)[N],
                    uint16_t texture, const ViewOptions& options, uint16_t batch) {
  // If any corner lies beyond the placed vertices, the whole face is skipped before anything is
  // emitted.
  for (uint16_t v : corners)
    if (v >= placed.size()) return FaceResult::Skipped;
  static const FaceTexture kWhole{kTexturedRoomTexture, {0, 0, 1, 0, 1, 1, 0, 1}, false};
  static const FaceTexture kGrey{kUntexturedId, {}, false};
  const FaceTexture* face = &kWhole;
  bool textured = true;
  // With texturedRoom, every face shows the whole helper image and counts as textured. Otherwise
  // the face's own object texture is used, taken from the table or, without a table, looked up
  // again for each face.
  if (!options.texturedRoom) {
    const size_t t = texture & 0x0FFF;
    if (table) {
      textured = t < table->size();
      face = textured ? &(*table)[t] : &kGrey;
    } else {
      static thread_local FaceTexture looked;
      textured = GetFaceTextureOrGrey(level, texture, looked);
      face = &looked;
    }
  }
  const std::array<float, 8>& uv = face->uv;
  gl.SetBatch(FaceBatch(batch, face->blended));
  gl.SetTexture(face->page);
  // The corners in the order the layer's quads and triangles emit them.
  static constexpr size_t kQuad[6] = {0, 2, 3, 0, 1, 2}, kTriangle[3] = {0, 1, 2};
  // kQuad splits a quad into triangles 0-2-3 and 0-1-2, while a triangle emits its corners in the
  // order given.
  const size_t* order = N == 4 ? kQuad : kTriangle;
  for (size_t n = 0; n < (N == 4 ? 6 : 3); ++n) {
    const size_t k = order[n];
    const PlacedVertex& v = placed[corners[k]];
    // A face whose texture is missing gets its vertex colour passed through Darken with
    // kNoTextureGrey.
    const LightColour c = textured ? v.c : Darken(v.c, kNoTextureGrey);
    gl.VertexAt(v.p, c.r, c.g, c.b, uv[2 * k], uv[2 * k + 1]);
  }
  // The layer's current u, v are left at the last corner emitted, which is corner 2 for both quads
  // and triangles.
  gl.currentU = uv[2 * order[N == 4 ? 5 : 2]];
  gl.currentV = uv[2 * order[N == 4 ? 5 : 2] + 1];
  // The room batch is restored because a blended face moved to kBlendedBatch.
  gl.SetBatch(batch);
  return textured ? FaceResult::Drawn : FaceResult::Untextured;
}

void Count(RoomDrawCounts& counts, int& drawn, FaceResult result) {
  if (result == FaceResult::Skipped) {
    ++counts.skipped;
    return;
  }
  ++drawn;
  if (result == FaceResult::Untextured) ++counts.untextured;
}

}  // namespace

RoomDrawCounts DrawRoom(TxGL& gl, const Ttrlevel& level, int r, const ViewOptions& options,
                        RoomFrame& frame, const std::vector<FaceTexture>* faceTextures) {
  RoomDrawCounts counts;
  // A room out of range leaves frame untouched and returns zero counts.
  if (level.numRooms == 0 || r < 0 || r >= level.numRooms || size_t(r) >= level.rooms.size())
    return counts;
  const troom& room = level.rooms[r];
  const uint16_t batch = options.wireframeRoom ? 1 : 0;
  gl.SetBatch(batch);
  // The frame is computed before the vertices because their y uses frame.offsetY.
  frame = ComputeRoomFrame(room);
  gl.SetColorValue(0xFFFFFF);
  // Each vertex is placed and lit once, however many faces share it.
  const double numX = room.numXSectors, numZ = room.numZSectors;
  std::vector<PlacedVertex> placed(Held(room.numVertices, room.vertices8));
  for (size_t i = 0; i < placed.size(); ++i) {
    const RoomPoint v = RoomVertexPosition(room, i, level.LevelVersion);
    placed[i].p =
        gl.Transformed(float(v.x / 1024.0 - numX / 2), float(frame.offsetY - v.y / 1024.0),
                       float(numZ / 2 - v.z / 1024.0));
    if (options.lighting) placed[i].c = RoomVertexColour(room, i, level.LevelVersion);
  }
  // A table whose size differs from the level's object texture count is dropped, and faces fall
  // back to individual lookups.
  if (faceTextures && faceTextures->size() != Held(level.numObjectTextures, level.objectTextures))
    faceTextures = nullptr;  // a table of another level
  const size_t rects = Held(room.numRectangles, room.rectangles10);
  for (size_t n = 1; n <= rects; ++n) {
    const RoomRect10& q = room.rectangles10[n - 1];
    // Faces are tagged with their 1-based position in the room's rectangle or triangle list.
    gl.SetTag(PickName{kPickRoomRectangle, uint16_t(n)}.Tag());
    Count(counts, counts.rectangles,
          EmitFace(gl, level, faceTextures, placed, q.vertices, q.texture, options, batch));
  }
  const size_t tris = Held(room.numTriangles, room.triangles8);
  for (size_t n = 1; n <= tris; ++n) {
    const RoomTri8& t = room.triangles8[n - 1];
    gl.SetTag(PickName{kPickRoomTriangle, uint16_t(n)}.Tag());
    Count(counts, counts.triangles,
          EmitFace(gl, level, faceTextures, placed, t.vertices, t.texture, options, batch));
  }
  return counts;
}

}  // namespace ruvik
