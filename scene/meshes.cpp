/*
 * Parses a level's packed mesh words into per-mesh entries and draws static meshes, animated
 * moveables and sprite items from them through a TxGL layer. BuildMeshList walks meshData once
 * with MeshReader, storing entries in ascending byte offset, then turns each mesh pointer into an
 * entry index with FindMeshByOffset. DrawMesh emits one entry's faces; DrawMoveable walks a
 * moveable's mesh tree and animation frame words and calls DrawMesh per mesh. DrawStatics and
 * DrawItems place room contents at level coordinates divided by 1024, with Y and Z negated. Index
 * 0 serves both as the first entry and as "not found" for lookups.
 */
#include "scene/meshes.h"

#include <algorithm>
#include <cstring>

#include "scene/lighting.h"
#include "scene/pickname.h"

namespace ruvik {

namespace {

// Reads 16-bit words from meshData with a byte cursor; any read past the end
// marks the reader as failed.
class MeshReader {
 public:
  // The size is in bytes, not words; Take and Skip move a byte cursor over the reinterpreted
  // words.
  MeshReader(const uint16_t* words, size_t bytes)
      : data(reinterpret_cast<const uint8_t*>(words)), size(bytes) {}
  bool Take(void* out, size_t n) {
    // pos never exceeds size, so size - pos cannot wrap; failed is sticky, so after one short read
    // every later Take and Skip fails too.
    if (failed || n > size - pos) {
      failed = true;
      return false;
    }
    std::memcpy(out, data + pos, n);
    pos += n;
    return true;
  }
  int16_t Word() {
    int16_t w = 0;
    // On a failed read w keeps its 0, so a count read past the end is 0.
    Take(&w, 2);
    return w;
  }
  bool Skip(size_t n) {
    if (failed || n > size - pos) {
      failed = true;
      return false;
    }
    pos += n;
    return true;
  }
  const uint8_t* data;
  size_t size, pos = 0;
  bool failed = false;
};

// Reads `count` records of `bytes` each into slots of type T (zero-filled
// beyond `bytes`), or skips them when the entry is over capacity.
template <typename T>
void ReadFaces(MeshReader& in, int count, size_t bytes, int capacity, std::vector<T>& out,
               bool& over) {
  // over is shared by all of an entry's sections: once one section exceeds its capacity, the
  // remaining sections are skipped as well.
  if (count > capacity) over = true;
  if (over) {
    in.Skip(size_t(count) * bytes);
    return;
  }
  out.resize(size_t(count));
  for (T& f : out) {
    // Zeroing first leaves the tail of a short record at zero, e.g. a 10-byte rectangle read into
    // a 12-byte MeshRect gets effects = 0.
    std::memset(&f, 0, sizeof f);
    // A short read stops the loop; the reader is then failed and BuildMeshList ends its walk after
    // this entry.
    if (!in.Take(&f, bytes)) return;
  }
}

}  // namespace

void BuildMeshList(Tmesh_list& list, const Ttrlevel& level) {
  list = Tmesh_list{};
  list.faceTextures = FaceTextures(level);
  // Versions after TR3 store wider face records with an effects word and have no coloured faces.
  const bool tr4 = level.LevelVersion > kTR3;
  // The reader may walk twice the held word count in bytes.
  MeshReader in(level.meshData.data(), Held(level.numMeshData, level.meshData) * 2);
  while (in.pos < in.size) {
    MeshListEntry e;
    // The offset is taken before the header because mesh pointers refer to the start of each mesh.
    const size_t start = in.pos;
    e.offset = int32_t(start);
    // The header is three 2-byte centre coordinates and a 4-byte radius, 10 bytes before the
    // vertex count.
    in.Take(&e.centreX, 2);
    in.Take(&e.centreY, 2);
    in.Take(&e.centreZ, 2);
    in.Take(&e.radius, 4);
    e.numVertices = in.Word();
    bool over = false;
    if (e.numVertices < 0) break;  // no mesh has that: the data is damaged here
    ReadFaces(in, e.numVertices, 6, kMeshVertexCapacity, e.vertices, over);
    e.numNormals = in.Word();
    // A negative count means one 2-byte light per vertex instead of 6-byte normals, e.g. -8 reads
    // 8 lights, 16 bytes.
    if (e.numNormals < 0) {
      ReadFaces(in, -e.numNormals, 2, kMeshVertexCapacity, e.lights, over);
    } else {
      ReadFaces(in, e.numNormals, 6, kMeshVertexCapacity, e.normals, over);
    }
    e.numTexturedRectangles = in.Word();
    if (e.numTexturedRectangles < 0) break;
    // Rectangles take 12 bytes in the later format and 10 before; triangles take 10 and 8.
    ReadFaces(in, e.numTexturedRectangles, tr4 ? 12 : 10, kMeshVertexCapacity, e.texturedRectangles,
              over);
    e.numTexturedTriangles = in.Word();
    if (e.numTexturedTriangles < 0) break;
    ReadFaces(in, e.numTexturedTriangles, tr4 ? 10 : 8, kMeshTriangleCapacity, e.texturedTriangles,
              over);
    if (!tr4) {
      e.numColouredRectangles = in.Word();
      if (e.numColouredRectangles < 0) break;
      ReadFaces(in, e.numColouredRectangles, 10, kMeshTriangleCapacity, e.colouredRectangles, over);
      e.numColouredTriangles = in.Word();
      if (e.numColouredTriangles < 0) break;
      ReadFaces(in, e.numColouredTriangles, 8, kMeshTriangleCapacity, e.colouredTriangles, over);
    }
    // A mesh cut short is not added; the walk ends here.
    if (in.failed) break;
    // Each mesh is padded to a 4-byte boundary, e.g. a mesh 46 bytes long skips 2 bytes so the
    // next starts at 48.
    if ((in.pos - start) % 4 != 0) in.Skip(2);
    // The entry is still appended so its offset stays findable and pointer lookups for it resolve
    // to an empty mesh.
    if (over) {
      // Keeps its place (later meshes keep their offsets), draws nothing.
      const int32_t offset = e.offset;
      e = MeshListEntry{};
      e.offset = offset;
      e.overCapacity = true;
    }
    list.entries.push_back(std::move(e));
    // The padding skip can fail at the very end; that entry is kept but the walk stops.
    if (in.failed) break;
  }
  list.count = int32_t(list.entries.size());

  const size_t pointers = Held(level.numMeshPointers, level.meshPointers);
  list.pointerMap.resize(pointers);
  // A pointer that matches no entry start maps to 0.
  for (size_t i = 0; i < pointers; ++i)
    list.pointerMap[i] = FindMeshByOffset(list, level.meshPointers[i]);

  // The object id whose moveable supplies skinStartMesh, and the one moveable mesh DrawMoveable
  // never replaces from it, depend on the version.
  int skinId = 0;
  if (level.LevelVersion == kTR3) {
    skinId = 315;
    list.skinExceptMoveable = 1;
    list.skinExceptMesh = 2;
  } else if (level.LevelVersion >= kTR4) {
    skinId = 8;
    list.skinExceptMoveable = 1;
    list.skinExceptMesh = 11;
  } else {
    list.skinExceptMoveable = 0;
    list.skinExceptMesh = 1;
  }
  // The first moveable with that id wins; with none, skinStartMesh stays 0.
  for (size_t i = 0; i < Held(level.numMoveables, level.moveables); ++i)
    if (level.moveables[i].objectId == uint32_t(skinId)) {
      list.skinStartMesh = level.moveables[i].startingMesh;
      break;
    }
}

// lower_bound works because BuildMeshList appends entries while the reader only moves forward, so
// offsets ascend.
int32_t FindMeshByOffset(const Tmesh_list& list, int64_t offset) {
  // Entries stand in ascending offset order.
  auto it = std::lower_bound(list.entries.begin(), list.entries.begin() + list.count, offset,
                             [](const MeshListEntry& e, int64_t o) { return e.offset < o; });
  // A miss returns 0, the same value as a hit on the first entry at offset 0.
  if (it == list.entries.begin() + list.count || it->offset != offset) return 0;
  return int32_t(it - list.entries.begin());
}

FlatColour GetFlatColour(const Ttrlevel& level, uint16_t w) {
  FlatColour c;
  // The later formats have no coloured faces, so they get the default colour.
  if (level.LevelVersion >= kTR4) return c;
  if (level.LevelVersion >= kTR2) {
    // The high byte picks a 4-byte entry of the 16-bit palette, e.g. w = 0x0305 reads
    // Palette16[12..14].
    const int i = w >> 8;
    c.red = level.Palette16[4 * i];
    c.green = level.Palette16[4 * i + 1];
    c.blue = level.Palette16[4 * i + 2];
  } else {
    // The first game uses the low byte over 3-byte entries and scales 6-bit components, e.g. 63 *
    // 4 + 3 = 255 and 0 becomes 3.
    const int i = w & 0xFF;
    c.red = uint8_t(level.Palette[3 * i] * 4 + 3);
    c.green = uint8_t(level.Palette[3 * i + 1] * 4 + 3);
    c.blue = uint8_t(level.Palette[3 * i + 2] * 4 + 3);
  }
  return c;
}

double QuantisedYaw(uint16_t angle) {
  const int b = angle >> 8;
  // Only the high byte counts, in steps of 32: 0x2000 gives 315, 0x4000 gives 270, and any high
  // byte under 32 gives 0.
  return b < 32 ? 0.0 : 360.0 - 45.0 * (b / 32);
}

namespace {

// A face is drawn only when every one of its vertex indices is below the vertex count.
template <size_t N>
bool InRange(const uint16_t (&v)[N], size_t count) {
  for (uint16_t i : v)
    if (i >= count) return false;
  return true;
}

}  // namespace

void DrawMesh(TxGL& gl, const Tmesh_list& list, const Ttrlevel& level, int e, double x, double y,
              double z, double yaw, double scale, MeshColourMode mode, uint32_t colour) {
  // An index beyond count or beyond the held entries draws nothing and leaves the matrix
  // untouched.
  if (e < 0 || e >= list.count || size_t(e) >= list.entries.size()) return;
  const MeshListEntry& m = list.entries[e];
  gl.PushMatrix();
  gl.Translate(float(x), float(y), float(z));
  gl.Rotate(false, 0, float(yaw), 0);
  // E.g. scale 0.1 gives s = 0.001, so a vertex at 1024 lands 1.024 scene units out, the same
  // /1024 used for placing rooms' contents.
  const double s = scale / 100;
  const size_t nv = m.vertices.size();
  // Each vertex placed once through the matrix, as Vertex would place it.
  static thread_local std::vector<Vec3> placed;
  placed.resize(nv);
  for (size_t i = 0; i < nv; ++i) {
    const MeshVertex& v = m.vertices[i];
    placed[i] = gl.Transformed(float(v.x * s), float(-v.y * s), float(-v.z * s));
  }
  // The corners in the order the layer's quads and triangles emit them.
  static constexpr int kQuadColored[6] = {0, 2, 3, 0, 1, 2}, kQuad[6] = {1, 2, 0, 3, 0, 2},
                       kTriangle[3] = {0, 1, 2};
  auto emitCorners = [&](const uint16_t* idx, int n, const int* order, const float* uv, uint8_t r,
                         uint8_t g, uint8_t b) {
    // A quad is emitted as two triangles, six corners, through its order table.
    const int count = n == 4 ? 6 : 3;
    for (int c = 0; c < count; ++c) {
      const int k = order[c];
      gl.VertexAt(placed[idx[k]], r, g, b, uv[2 * k], uv[2 * k + 1]);
    }
    // The current texture coordinate is left at the last emitted corner.
    gl.currentU = uv[2 * order[count - 1]];
    gl.currentV = uv[2 * order[count - 1] + 1];
  };
  // The colour is packed 0xBBGGRR, e.g. 0x102030 gives red 0x30, green 0x20, blue 0x10.
  uint8_t cr = colour & 0xFF, cg = (colour >> 8) & 0xFF, cb = (colour >> 16) & 0xFF;
  auto emitFace = [&](const uint16_t* idx, int n, const float* uv) {
    // PerVertex uses the passed colour, which the textured path may dim; Current uses the layer's
    // current colour.
    if (mode == MeshColourMode::PerVertex) {
      emitCorners(idx, n, n == 4 ? kQuadColored : kTriangle, uv, cr, cg, cb);
    } else {
      emitCorners(idx, n, n == 4 ? kQuad : kTriangle, uv, uint8_t(gl.red), uint8_t(gl.green),
                  uint8_t(gl.blue));
    }
  };
  // The caller's batch is kept so every face can switch batch and restore it afterwards.
  const uint16_t batch = gl.currentBatch;
  const bool faceFlags = level.LevelVersion >= kTR4;
  // The list's table when it is this level's, else a lookup per face.
  const bool table =
      list.faceTextures.size() == Held(level.numObjectTextures, level.objectTextures);
  auto textured = [&](const uint16_t* idx, int n, uint16_t word, uint16_t effects) {
    static const FaceTexture kGrey{kUntexturedId, {}, false};
    FaceTexture looked;
    // The low 12 bits index the object textures, e.g. 0x8123 gives 0x123.
    const size_t t = word & 0x0FFF;
    // With the table, held means the index is in range; otherwise it is GetFaceTextureOrGrey's
    // result.
    const bool held =
        table ? t < list.faceTextures.size() : GetFaceTextureOrGrey(level, word, looked);
    const FaceTexture& face = !table ? looked : held ? list.faceTextures[t] : kGrey;
    // The fourth and fifth games mark additive faces in bit 0 of the effects word.
    gl.SetBatch(FaceBatch(batch, face.blended || (faceFlags && (effects & 1))));
    gl.SetTexture(face.page);
    if (held) {
      emitFace(idx, n, face.uv.data());
    } else {
      // A texture the file does not hold: the face in grey.
      const uint8_t saved[3] = {cr, cg, cb};
      // Both colour sources are dimmed by kNoTextureGrey/255 and restored afterwards, so later
      // faces keep full colour.
      cr = uint8_t(cr * kNoTextureGrey / 255), cg = uint8_t(cg * kNoTextureGrey / 255),
      cb = uint8_t(cb * kNoTextureGrey / 255);
      gl.PushColor();
      gl.SetColor(uint8_t(gl.red * kNoTextureGrey / 255), uint8_t(gl.green * kNoTextureGrey / 255),
                  uint8_t(gl.blue * kNoTextureGrey / 255));
      emitFace(idx, n, face.uv.data());
      gl.PopColor();
      cr = saved[0], cg = saved[1], cb = saved[2];
    }
    // Restoring after every face keeps one face's blending choice from reaching the next.
    gl.SetBatch(batch);
  };
  for (const MeshRect& f : m.texturedRectangles)
    if (InRange(f.vertices, nv)) textured(f.vertices, 4, f.texture, f.effects);
  for (const MeshTri& f : m.texturedTriangles)
    if (InRange(f.vertices, nv)) textured(f.vertices, 3, f.texture, f.effects);
  // Coloured faces exist only before TR4; each sets its palette colour inside one
  // PushColor/PopColor pair.
  if (level.LevelVersion < kTR4) {
    // Flat colours on the neutral image, whatever the colour mode.
    static constexpr float kWhole[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    gl.PushColor();
    gl.SetTexture(gl.DefaultTexture);
    for (const MeshRect& f : m.colouredRectangles) {
      if (!InRange(f.vertices, nv)) continue;
      const FlatColour c = GetFlatColour(level, f.texture);
      gl.SetColor(c.red, c.green, c.blue);
      emitCorners(f.vertices, 4, kQuad, kWhole, c.red, c.green, c.blue);
    }
    for (const MeshTri& f : m.colouredTriangles) {
      if (!InRange(f.vertices, nv)) continue;
      const FlatColour c = GetFlatColour(level, f.texture);
      gl.SetColor(c.red, c.green, c.blue);
      emitCorners(f.vertices, 3, kTriangle, kWhole, c.red, c.green, c.blue);
    }
    gl.PopColor();
  }
  gl.PopMatrix();
}

namespace {

uint32_t AnimFrameOffset(const Animation& a) {
  uint32_t o;
  // The first 4 bytes hold the frame byte offset; memcpy reads them without alignment demands.
  std::memcpy(&o, a.raw, 4);
  return o;
}

// o (frame word of the animation's first frame) and s (frame size in words).
void AnimFrames(const Ttrlevel& level, int m, int k, int64_t& o, int64_t& s) {
  const Animation& a = level.animations[size_t(k)];
  // Halving turns the byte offset into a frame word index.
  o = AnimFrameOffset(a) / 2;
  // The first game and its addon derive the frame size from the mesh count, e.g. 15 meshes give 40
  // words.
  s = level.LevelVersion > kTR1Addon ? a.raw[5] : level.moveables[size_t(m)].numMeshes * 2 + 10;
}

}  // namespace

// A moveable's animations run from its own index up to the next moveable with a non-negative
// index, or to numAnimations, e.g. 10 and 24 give 14.
int GetAnimationCount(const Ttrlevel& level, int m) {
  const size_t moveables = Held(level.numMoveables, level.moveables);
  if (m < 0 || size_t(m) >= moveables) return 0;
  const int a = level.moveables[size_t(m)].animation;
  if (a < 0) return 0;
  int b = level.numAnimations;
  for (size_t i = size_t(m) + 1; i < moveables; ++i)
    if (level.moveables[i].animation >= 0) {
      b = level.moveables[i].animation;
      break;
    }
  // A smaller following index yields 0 rather than a negative count.
  return std::max(0, b - a);
}

int GetFrameCount(const Ttrlevel& level, int m, int n) {
  if (m < 0 || n < 0 || size_t(m) >= Held(level.numMoveables, level.moveables) ||
      n >= GetAnimationCount(level, m))
    return 0;
  const int k = level.moveables[size_t(m)].animation + n;
  if (k < 0 || size_t(k) >= Held(level.numAnimations, level.animations)) return 0;
  int64_t o, s;
  AnimFrames(level, m, k, o, s);
  // A frame run ends where the next animation's frames begin, or at numFrames for the last
  // animation.
  const int64_t next = size_t(k) + 1 < Held(level.numAnimations, level.animations)
                           ? AnimFrameOffset(level.animations[size_t(k) + 1]) / 2
                           : level.numFrames;
  // s == 0 would divide by zero; e.g. o = 100, next = 180, s = 40 gives 2 frames.
  if (s == 0 || next < o) return 0;
  return int((next - o) / s);
}

// Negative m or n give 0, while an out-of-range moveable or animation gives -1, which DrawMoveable
// treats as no frame.
int GetFrameOffset(const Ttrlevel& level, int m, int n, int f) {
  if (m < 0 || n < 0) return 0;
  if (size_t(m) >= Held(level.numMoveables, level.moveables) || n >= GetAnimationCount(level, m))
    return -1;
  const Moveable& mv = level.moveables[size_t(m)];
  const int k = mv.animation + n;
  if (k < 0) return int(mv.frameOffset / 2);
  if (size_t(k) >= Held(level.numAnimations, level.animations)) return -1;
  int64_t o, s;
  AnimFrames(level, m, k, o, s);
  // f is clamped to the last frame, e.g. f = 5 with 3 frames gives o + 2s.
  return int(o + s * std::min(f, GetFrameCount(level, m, n) - 1));
}

FrameRotation DecodeRotation(uint16_t first, uint16_t second, int levelVersion) {
  FrameRotation r;
  const uint32_t w0 = first, w1 = second;
  // The first game keeps the low half first.
  const uint32_t v = levelVersion >= kTR2 ? (w0 << 16) | w1 : (w1 << 16) | w0;
  // Top bits 00 hold three 10-bit angles over two words; 0.3515625 is 360/1024, so a field of 256
  // is 90 degrees.
  if ((v >> 30) == 0) {
    r.rx = ((v >> 20) & 0x3FF) * 0.3515625;
    r.ry = ((v >> 10) & 0x3FF) * 0.3515625;
    r.rz = (v & 0x3FF) * 0.3515625;
    r.words = 2;
    return r;
  }
  // Otherwise one word turns about one axis, chosen by the top bits (1 X, 2 Y, 3 Z), e.g. TR4 with
  // field 1024 gives 90 degrees.
  const double u = levelVersion < kTR4 ? 1024 : 4096;
  const double a = ((v >> 16) & 0x3FFF) * 360.0 / u;
  switch (v >> 30) {
    case 1:
      r.rx = a;
      break;
    case 2:
      r.ry = a;
      break;
    default:
      r.rz = a;
      break;
  }
  // One word used means the next word already belongs to the next mesh's rotation.
  r.words = 1;
  return r;
}

void DrawMoveable(TxGL& gl, const Tmesh_list& list, const Ttrlevel& level, int m, double x,
                  double y, double z, double yaw, double scale, int animation, int frame) {
  if (!level.LoadedMarker || m < 0 || size_t(m) >= Held(level.numMoveables, level.moveables))
    return;
  const Moveable& mv = level.moveables[size_t(m)];
  // d = 100 / scale matches DrawMesh's scale / 100, e.g. scale 0.1 gives d = 1000, so frame
  // offsets and vertices share one unit.
  const double d = 100 / scale;
  const int64_t F = GetFrameOffset(level, m, animation, frame);
  const size_t frameWords = Held(level.numFrames, level.frames);
  // Without a frame the meshes stand at zero offsets and rotations.
  auto word = [&](int64_t i) -> uint16_t {
    return F >= 0 && i >= 0 && size_t(i) < frameWords ? level.frames[size_t(i)] : 0;
  };
  // The root offset sits at words 6 to 8 of the frame, Y and Z negated like vertices.
  const double rootX = int16_t(word(F + 6)) / d, rootY = -int16_t(word(F + 7)) / d,
               rootZ = -int16_t(word(F + 8)) / d;
  // Rotation words start at word 10 for the first game and its addon and at word 9 later.
  int64_t rot = F + (level.LevelVersion <= kTR1Addon ? 10 : 9);

  const int8_t startDepth = gl.depth;
  const Matrix startMatrix = gl.current;
  gl.PushMatrix();
  gl.Translate(float(x), float(y), float(z));
  gl.Rotate(false, 0, float(yaw), 0);
  const int8_t baseDepth = gl.depth;
  const size_t treeWords = Held(level.numMeshTrees, level.meshTrees);
  auto tree = [&](size_t i) -> uint32_t { return i < treeWords ? level.meshTrees[i] : 0; };
  auto entryOf = [&](int64_t p) -> int32_t {
    return p >= 0 && size_t(p) < list.pointerMap.size() ? list.pointerMap[size_t(p)] : 0;
  };
  // Mesh 1 sits at the root offset; mesh l from 2 on reads flags and x, y, z from the 4 tree words
  // at meshTree + 4(l - 2), e.g. l = 3 reads words 4 to 7.
  for (int l = 1; l <= mv.numMeshes; ++l) {
    const int64_t p = int64_t(mv.startingMesh) + l - 1;
    double ox = rootX, oy = rootY, oz = rootZ;
    if (l >= 2) {
      const size_t t = size_t(mv.meshTree) + 4 * size_t(l - 2);
      const uint32_t flags = tree(t);
      // A pop never reaches below the moveable's own frame.
      if ((flags & 1) && gl.depth > baseDepth) gl.PopMatrix();
      ox = int32_t(tree(t + 1)) / d;
      oy = -int32_t(tree(t + 2)) / d;
      oz = -int32_t(tree(t + 3)) / d;
      // The pop of flag 1 runs before the push of flag 2, so one mesh can return to a parent and
      // save it again.
      if (flags & 2) gl.PushMatrix();
    }
    FrameRotation rotation;
    // Each mesh consumes one or two rotation words in order, so rot must advance by exactly what
    // DecodeRotation reports.
    if (F >= 0) {
      rotation = DecodeRotation(word(rot), word(rot + 1), level.LevelVersion);
      rot += rotation.words;
    }
    const double rx = rotation.rx, ry = rotation.ry, rz = rotation.rz;
    gl.Translate(float(ox), float(oy), float(oz));
    // Rotations apply Y, then X, then Z, after the offset.
    gl.Rotate(false, 0, float(-ry), 0);
    gl.Rotate(false, float(-rx), 0, 0);
    gl.Rotate(false, 0, 0, float(rz));
    int32_t k = entryOf(p);
    // A pointer that maps to entry 0 falls back to the same-numbered mesh from skinStartMesh,
    // except for the one excepted moveable and mesh.
    if (k == 0 && !(m == list.skinExceptMoveable && l == list.skinExceptMesh))
      k = entryOf(int64_t(list.skinStartMesh) + l - 1);
    DrawMesh(gl, list, level, k, 0, 0, 0, 0, scale, MeshColourMode::Current, 0xFFFFFF);
  }
  // Whatever the tree did to the stack, the moveable leaves it as it found it.
  gl.depth = startDepth;
  gl.current = startMatrix;
}

size_t RoomStaticCount(const Ttrlevel& level, const troom& room) {
  return level.LevelVersion < kTR2 ? Held(room.numStatics, room.statics18)
                                   : Held(room.numStatics, room.statics20);
}

// i is not checked here; RoomStaticCount gives the valid range.
StaticPlacement PlaceStatic(const Tmesh_list& list, const Ttrlevel& level, const troom& room,
                            size_t i) {
  StaticPlacement p;
  if (level.LevelVersion < kTR2) {
    const RoomStatic18& s = room.statics18[i];
    p.x = s.x, p.y = s.y, p.z = s.z, p.rotation = s.rotation, p.objectId = s.objectId;
  } else {
    const RoomStatic20& s = room.statics20[i];
    p.x = s.x, p.y = s.y, p.z = s.z, p.rotation = s.rotation, p.objectId = s.objectId;
  }
  const size_t defs = Held(level.numStaticMeshes, level.staticMeshes);
  // The first definition with the object id decides the entry; with none, entry stays 0.
  for (size_t k = 0; k < defs; ++k) {
    if (level.staticMeshes[k].objectId == p.objectId) {
      const uint16_t mesh = level.staticMeshes[k].mesh;
      p.entry = mesh < list.pointerMap.size() ? list.pointerMap[mesh] : 0;
      break;
    }
  }
  return p;
}

void DrawStatic(TxGL& gl, const Tmesh_list& list, const Ttrlevel& level, const troom& room,
                size_t i, bool selected, const RoomFrame& frame, bool lighting) {
  // The binding follows StaticPlacement's field order.
  const auto [x, y, z, rotation, objectId, entry] = PlaceStatic(list, level, room, i);
  gl.SetTag(PickName{kPickStatic, uint16_t(i + 1)}.Tag());
  gl.SetBatch(selected ? 1 : 0);
  const LightColour light =
      lighting ? StaticMeshColour(room, i, level.LevelVersion) : LightColour{};
  // Level units are divided by 1024 with Y and Z negated, plus the room frame's offset; the light
  // is packed r | g<<8 | b<<16 as DrawMesh unpacks it.
  DrawMesh(gl, list, level, entry, x / 1024.0 + frame.offsetX, -y / 1024.0 + frame.offsetY,
           -z / 1024.0 + frame.offsetZ, QuantisedYaw(rotation), 0.1, MeshColourMode::PerVertex,
           uint32_t(light.r) | uint32_t(light.g) << 8 | uint32_t(light.b) << 16);
}

int DrawStatics(TxGL& gl, const Tmesh_list& list, const Ttrlevel& level, int r, int selectedStatic,
                const RoomFrame& frame, bool lighting) {
  // An invalid room draws nothing; otherwise the return equals the room's static count.
  if (level.numRooms == 0 || r < 0 || r >= level.numRooms || size_t(r) >= level.rooms.size())
    return 0;
  const troom& room = level.rooms[size_t(r)];
  gl.SetColorValue(0xFFFFFF);
  const size_t n = RoomStaticCount(level, room);
  int drawn = 0;
  for (size_t i = 0; i < n; ++i) {
    DrawStatic(gl, list, level, room, i, int(i) == selectedStatic, frame, lighting);
    ++drawn;
  }
  return drawn;
}

namespace {

struct SpriteSeq {
  int32_t objectId;
  int16_t negativeLength;
  int16_t offset;
};
struct SpriteTex {
  uint16_t tile;
  uint8_t x, y;
  uint16_t width, height;
  int16_t left, top, right, bottom;
};
// The asserts pin the layouts copied from the raw records.
static_assert(sizeof(SpriteSeq) == 8 && sizeof(SpriteTex) == 16);

const SpriteTexture* FirstSprite(const Ttrlevel& level, int objectId) {
  const size_t seqs = Held(level.numSpriteSequences, level.spriteSequences);
  const size_t textures = Held(level.numSpriteTextures, level.spriteTextures);
  for (size_t i = 0; i < seqs; ++i) {
    SpriteSeq s;
    std::memcpy(&s, level.spriteSequences[i].raw, sizeof s);
    if (s.objectId != objectId) continue;
    // The first sequence with the id decides; a non-negative negativeLength or bad offset gives
    // nullptr without searching further.
    if (s.negativeLength >= 0 || s.offset < 0 || size_t(s.offset) >= textures) return nullptr;
    return &level.spriteTextures[size_t(s.offset)];
  }
  return nullptr;
}

}  // namespace

bool HasSpriteSequence(const Ttrlevel& level, int objectId) {
  return FirstSprite(level, objectId) != nullptr;
}

bool DrawSpriteItem(TxGL& gl, const Ttrlevel& level, int objectId, double x, double y, double z) {
  const SpriteTexture* raw = FirstSprite(level, objectId);
  if (!raw) return false;
  SpriteTex t;
  std::memcpy(&t, raw->raw, sizeof t);
  double u0, v0, u1, v1, left, top, right, bottom;
  if (level.LevelVersion < kTR4) {
    // Pixel size held as size * 256 - 1; the sides are the world extents.
    const int w = (t.width + 1) / 256, h = (t.height + 1) / 256;
    u0 = t.x / 255.0, v0 = t.y / 255.0;
    u1 = (t.x + w) / 255.0, v1 = (t.y + h) / 255.0;
    left = t.left, top = t.top, right = t.right, bottom = t.bottom;
  } else {
    // The sides are the corners in the page; the world size follows the
    // picture, 512 units high, standing on the item's point.
    u0 = (t.left & 0xFF) / 255.0, v0 = (t.top & 0xFF) / 255.0;
    u1 = (t.right & 0xFF) / 255.0, v1 = (t.bottom & 0xFF) / 255.0;
    // Widths and heights are kept at least 1 so the ratio never divides by zero; e.g. pw = 32, ph
    // = 64 gives right = 128, left = -128.
    const double pw = std::max(1, (t.right & 0xFF) - (t.left & 0xFF));
    const double ph = std::max(1, (t.bottom & 0xFF) - (t.top & 0xFF));
    top = -512, bottom = 0;
    right = 256 * pw / ph, left = -right;
  }
  // Only the low 15 bits select the page.
  gl.SetTexture(t.tile & 0x7FFF);
  // Extents are divided by 1000, and top and bottom negated so up is positive.
  const float l = float(left / 1000), r = float(right / 1000), tp = float(-top / 1000),
              b = float(-bottom / 1000);
  const float fu0 = float(u0), fv0 = float(v0), fu1 = float(u1), fv1 = float(v1);
  gl.PushMatrix();
  gl.Translate(float(x), float(y), float(z));
  for (int turn = 0; turn < 2; ++turn) {
    // Both windings, so each quad reads from either side.
    const TxGL::V a = turn == 0 ? TxGL::V{l, b, 0, fu0, fv1} : TxGL::V{0, b, l, fu0, fv1};
    const TxGL::V c = turn == 0 ? TxGL::V{r, b, 0, fu1, fv1} : TxGL::V{0, b, r, fu1, fv1};
    const TxGL::V d = turn == 0 ? TxGL::V{r, tp, 0, fu1, fv0} : TxGL::V{0, tp, r, fu1, fv0};
    const TxGL::V e = turn == 0 ? TxGL::V{l, tp, 0, fu0, fv0} : TxGL::V{0, tp, l, fu0, fv0};
    gl.Quad(a, c, d, e);
    gl.Quad(a, e, d, c);
  }
  gl.PopMatrix();
  return true;
}

ItemDrawCounts DrawItems(TxGL& gl, const Tmesh_list& list, const Ttrlevel& level, int r,
                         const ItemDrawContext& context, const RoomFrame& frame) {
  ItemDrawCounts counts;
  if (level.numRooms == 0 || r < 0 || r >= level.numRooms || !context.roomItems) return counts;
  gl.SetColorValue(0xFFFFFF);
  // Indices below the stated item count are items, the rest AI objects; each
  // is drawn only when its array holds it.
  const size_t stated = size_t(std::max(level.numItems, 0));
  const size_t items = Held(level.numItems, level.items1);
  const size_t ais = Held(level.numAiObjects, level.aiObjects);
  for (uint16_t e : *context.roomItems) {
    int objectId;
    int32_t x, y, z;
    uint16_t angle;
    if (e < stated) {
      if (e >= items) continue;
      const Item1& it = level.items1[e];
      objectId = it.objectId, x = it.x, y = it.y, z = it.z;
      // The angle is stored as two bytes, low byte first.
      angle = uint16_t(it.angle[0] | (it.angle[1] << 8));
    } else {
      const size_t a = e - stated;
      if (a >= ais) continue;
      const AiObject& it = level.aiObjects[a];
      objectId = it.objectId, x = it.x, y = it.y, z = it.z;
      angle = uint16_t(it.angle & 0xFFFF);
    }
    // Without a catalog or with an id outside it there is no moveable slot.
    const int m = context.catalog && objectId >= 0 && objectId < kCatalogSize
                      ? (*context.catalog)[size_t(objectId)].moveableSlot
                      : -1;
    // A sprite is used only when there is no moveable.
    const bool sprite = m < 0 && HasSpriteSequence(level, objectId);
    if (m < 0 && !sprite) {
      ++counts.missing;
      if (context.missing) context.missing(objectId);
      continue;
    }
    const bool selected = int(e) == context.selectedItem;
    gl.SetTag(PickName{kPickItem, e}.Tag());
    // AI objects always get the default light.
    const LightColour light = context.lighting && e < stated ? ItemColour(level, e) : LightColour{};
    // Red for the selection, both darkened by the item's light.
    gl.SetColor(light.r, selected ? 0 : light.g, selected ? 0 : light.b);
    if (selected) {
      gl.SetBatch(context.wireframeObjects ? 0 : 2);
    } else {
      gl.SetBatch(context.wireframeObjects ? 1 : 0);
    }
    const double px = x / 1024.0 + frame.offsetX, py = -y / 1024.0 + frame.offsetY,
                 pz = -z / 1024.0 + frame.offsetZ;
    if (sprite) {
      DrawSpriteItem(gl, level, objectId, px, py, pz);
      ++counts.sprites;
    } else {
      // Items are drawn at animation 0, frame 0, with the same 0.1 scale as statics.
      DrawMoveable(gl, list, level, m, px, py, pz, QuantisedYaw(angle), 0.1, 0, 0);
      ++counts.moveables;
    }
  }
  return counts;
}

}  // namespace ruvik
