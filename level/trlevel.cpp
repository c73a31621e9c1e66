/*
 * Holds the level model's helpers: recognising signatures and choosing a generation code, sizing
 * setters that keep each count field equal to the length of every array form of that kind, copying
 * items between their two record forms, and merging a TRC room's layers into its flat vertex and
 * face arrays. The merge grows the room only through the room setters, so all vertex forms and all
 * face forms stay the same length as their counts. RoomGeometryHash covers exactly the arrays the
 * merge fills, so a room can be compared with its `geometryHash` to tell whether its merged
 * geometry changed.
 */
#include "level/trlevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>

namespace ruvik {

bool IsKnownSignature(uint32_t s) {
  return s == kSigTR1 || s == kSigTR2 || s == kSigTR3a || s == kSigTR3b || s == kSigTR4 ||
         s == kSigTR4b;
}

// The signature picks the family; for the first, second and fourth families the name then picks
// the variant. The match is a substring anywhere in the name, in all upper or all lower case only:
// "A.TUB" with kSigTR1 gives kTR1Addon, "a.trc.bak" with kSigTR4 gives kTRC, but "a.Trc" gives
// kTR4. Both third-game signatures give kTR3 whatever the name.
int32_t DecideLevelVersion(uint32_t signature, const std::string& name) {
  auto has = [&](const char* a, const char* b) {
    return name.find(a) != std::string::npos || name.find(b) != std::string::npos;
  };
  switch (signature) {
    case kSigTR1:
      return has(".TUB", ".tub") ? kTR1Addon : kTR1;
    case kSigTR2:
      return has(".TRG", ".trg") ? kTR2Trg : kTR2;
    case kSigTR3a:
    case kSigTR3b:
      return kTR3;
    case kSigTR4:
    case kSigTR4b:
      return has(".TRC", ".trc") ? kTRC : kTR4;
    default:
      return 0;
  }
}

// Each variant code gives its base game's name, so kTR1Addon shows as "TR1" and kTR2Trg as "TR2".
const char* GameName(int32_t v) {
  switch (v) {
    case kTR1:
    case kTR1Addon:
      return "TR1";
    case kTR2:
    case kTR2Trg:
      return "TR2";
    case kTR3:
      return "TR3";
    case kTR4:
      return "TR4";
    case kTRC:
      return "TRC";
    default:
      return "";
  }
}

// ---- room sizing ----

void troom::SetVertexCount(uint16_t n) {
  // All three vertex forms are sized together, so an index valid in one form is valid in every
  // form.
  numVertices = n;
  vertices8.resize(n);
  vertices12.resize(n);
  vertices28.resize(n);
}
void troom::SetRectangleCount(uint16_t n) {
  numRectangles = n;
  rectangles10.resize(n);
  rectangles12.resize(n);
}
void troom::SetTriangleCount(uint16_t n) {
  numTriangles = n;
  triangles8.resize(n);
  triangles10.resize(n);
}
void troom::SetSpriteCount(uint16_t n) {
  numSprites = n;
  sprites.resize(n);
}
void troom::SetFogBulbCount(uint32_t n) {
  numFogBulbs = n;
  fogBulbs.resize(n);
}
void troom::SetPortalCount(uint16_t n) {
  numPortals = n;
  portals.resize(n);
}
void troom::SetSectorCount(uint16_t nz, uint16_t nx) {
  numZSectors = nz;
  numXSectors = nx;
  // The product is taken in size_t so it cannot wrap at 16 bits: 200 by 400 sectors gives 80000
  // entries.
  sectors.resize(size_t(nz) * nx);
}
void troom::SetLightCount(uint16_t n) {
  numLights = n;
  lights18.resize(n);
  lights24.resize(n);
  lights46.resize(n);
  lights88.resize(n);
}
void troom::SetStaticCount(uint16_t n) {
  numStatics = n;
  statics18.resize(n);
  statics20.resize(n);
}
void troom::SetLayerCount(int32_t n) {
  // A negative count is kept in both count fields as given, but every layer vector is left empty.
  const size_t k = n > 0 ? size_t(n) : 0;
  numLayers = n;
  layers.resize(k);
  layerBlocks.numLayers = n;
  layerBlocks.vertices.resize(k);
  layerBlocks.rectangles.resize(k);
  layerBlocks.triangles.resize(k);
}

// ---- level sizing ----

namespace {
template <typename T>
void Size(std::vector<T>& v, int32_t& count, int32_t n) {
  count = n;
  v.resize(n > 0 ? size_t(n) : 0);
}
}  // namespace

void Ttrlevel::SetRoomCount(uint16_t n) {
  numRooms = n;
  rooms.resize(n);
}
void Ttrlevel::SetFloorDataCount(int32_t n) { Size(floorData, numFloorData, n); }
void Ttrlevel::SetMeshDataCount(int32_t n) { Size(meshData, numMeshData, n); }
void Ttrlevel::SetMeshPointerCount(int32_t n) { Size(meshPointers, numMeshPointers, n); }
void Ttrlevel::SetAnimationCount(int32_t n) { Size(animations, numAnimations, n); }
void Ttrlevel::SetStateChangeCount(int32_t n) { Size(stateChanges, numStateChanges, n); }
void Ttrlevel::SetAnimDispatchCount(int32_t n) { Size(animDispatches, numAnimDispatches, n); }
void Ttrlevel::SetAnimCommandCount(int32_t n) { Size(animCommands, numAnimCommands, n); }
void Ttrlevel::SetMeshTreeCount(int32_t n) { Size(meshTrees, numMeshTrees, n); }
void Ttrlevel::SetFrameCount(int32_t n) { Size(frames, numFrames, n); }
void Ttrlevel::SetMoveableCount(int32_t n) { Size(moveables, numMoveables, n); }
void Ttrlevel::SetStaticMeshCount(int32_t n) { Size(staticMeshes, numStaticMeshes, n); }
void Ttrlevel::SetObjectTextureCount(int32_t n) { Size(objectTextures, numObjectTextures, n); }
void Ttrlevel::SetSpriteTextureCount(int32_t n) { Size(spriteTextures, numSpriteTextures, n); }
void Ttrlevel::SetSpriteSequenceCount(int32_t n) { Size(spriteSequences, numSpriteSequences, n); }
void Ttrlevel::SetCameraCount(int32_t n) { Size(cameras, numCameras, n); }
void Ttrlevel::SetFlybyCameraCount(int32_t n) { Size(flybyCameras, numFlybyCameras, n); }
void Ttrlevel::SetSoundSourceCount(int32_t n) { Size(soundSources, numSoundSources, n); }
void Ttrlevel::SetBoxCount(int32_t n) {
  // Both box forms share `numBoxes`, so they always have the same length.
  Size(boxes1, numBoxes, n);
  Size(boxes2, numBoxes, n);
}
void Ttrlevel::SetOverlapCount(int32_t n) { Size(overlaps, numOverlaps, n); }
void Ttrlevel::SetZoneCount(int32_t n) {
  // Every one of the ten zone arrays gets length `n`; `numZones` ends as `n` for all of them.
  for (auto& z : zones) Size(z, numZones, n);
}
void Ttrlevel::SetAnimatedTextureCount(int32_t n) {
  Size(animatedTextures, numAnimatedTextures, n);
}
void Ttrlevel::SetItemCount(int32_t n) {
  Size(items1, numItems, n);
  Size(items2, numItems, n);
}
void Ttrlevel::SetAiObjectCount(int32_t n) {
  // The array sized depends on LevelVersion, so the version must be set before this is called;
  // `aiObjects` and `cinematicFrames` share the one count.
  if (LevelVersion > kTR3) {
    Size(aiObjects, numAiObjects, n);
  } else {
    Size(cinematicFrames, numAiObjects, n);
  }
}
void Ttrlevel::SetDemoDataCount(int32_t n) { Size(demoData, numDemoData, n); }
void Ttrlevel::SetSoundDetailCount(int32_t n) { Size(soundDetails, numSoundDetails, n); }
void Ttrlevel::SetSampleIndexCount(int32_t n) { Size(sampleIndices, numSampleIndices, n); }

// ---- items ----

void Ttrlevel::SyncItemsFrom1() {
  // Only the first min(size) entries are copied. Each single intensity goes to the first byte of a
  // two-byte pair, and the second byte is zeroed.
  const size_t n = std::min(items1.size(), items2.size());
  for (size_t i = 0; i < n; ++i) {
    const Item1& a = items1[i];
    Item2& b = items2[i];
    b.objectId = a.objectId;
    b.room = a.room;
    b.x = a.x;
    b.y = a.y;
    b.z = a.z;
    std::memcpy(b.angle, a.angle, 2);
    b.intensity1[0] = a.intensity[0];
    b.intensity1[1] = 0;
    b.intensity2[0] = a.intensity[1];
    b.intensity2[1] = 0;
    b.flags = a.flags;
  }
}

// The reverse copy drops the second byte of each intensity pair, so a round trip through
// SyncItemsFrom1 zeroes it.
void Ttrlevel::SyncItemsFrom2() {
  const size_t n = std::min(items1.size(), items2.size());
  for (size_t i = 0; i < n; ++i) {
    const Item2& b = items2[i];
    Item1& a = items1[i];
    a.objectId = b.objectId;
    a.room = b.room;
    a.x = b.x;
    a.y = b.y;
    a.z = b.z;
    std::memcpy(a.angle, b.angle, 2);
    a.intensity[0] = b.intensity1[0];
    a.intensity[1] = b.intensity2[0];
    a.flags = b.flags;
  }
}

// ---- room geometry ----

int Ttrlevel::FindVertex(troom& room, int16_t x, int16_t y, int16_t z) const {
  // Linear scan over the integer form; the first match wins, so a later duplicate triple is never
  // returned. The result is 1-based so that 0 can mean "none".
  for (int i = 0; i < room.numVertices; ++i) {
    const RoomVertex8& v = room.vertices8[i];
    if (v.x == x && v.y == y && v.z == z) return i + 1;
  }
  return 0;
}

namespace {

void SetHighByte(int16_t& word, uint8_t value) {
  // Keeps the low byte and replaces the high one: word 0x1234 with value 0xAB gives 0xAB34.
  word = static_cast<int16_t>((static_cast<uint16_t>(word) & 0x00FF) | (uint16_t(value) << 8));
}

uint8_t HighByte(int16_t word) { return static_cast<uint8_t>(static_cast<uint16_t>(word) >> 8); }

// Appends a vertex in both integer forms (the caller knows it is new).
void AppendVertex(troom& room, int16_t x, int16_t y, int16_t z, uint8_t shade) {
  // Growing through the setter zero-fills the new element in all three forms; only the integer
  // forms are filled here, so the 28-byte form stays zero and the low lighting bytes stay 0.
  room.SetVertexCount(static_cast<uint16_t>(room.numVertices + 1));
  RoomVertex8& v8 = room.vertices8.back();
  RoomVertex12& v12 = room.vertices12.back();
  v8.x = v12.x = x;
  v8.y = v12.y = y;
  v8.z = v12.z = z;
  SetHighByte(v8.lighting, shade);
  SetHighByte(v12.lighting1, shade);
}

// A float coordinate truncated toward zero and kept as 16 bits; values that
// have no integer (NaN, infinities, beyond 32 bits) become 0.
int16_t TruncateCoordinate(float f) {
  // Truncates toward zero, then keeps the low 16 bits: 70000.7 gives 70000, stored as 4464; -1.9
  // gives -1. NaN fails the range test, so it gives 0.
  double t = std::trunc(static_cast<double>(f));
  if (!(std::fabs(t) < 2147483648.0)) return 0;
  return static_cast<int16_t>(
      static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(t))));
}

uint64_t CoordinateKey(int16_t x, int16_t y, int16_t z) {
  // x goes to bits 32-47, y to 16-31 and z to 0-15. Each is cast to uint16_t first so a negative
  // coordinate does not sign-extend over the other fields. Distinct triples therefore give
  // distinct keys.
  return (uint64_t(uint16_t(x)) << 32) | (uint64_t(uint16_t(y)) << 16) | uint16_t(z);
}

}  // namespace

void Ttrlevel::AddVertex(troom& room, int16_t x, int16_t y, int16_t z, uint8_t shade) {
  // An existing vertex averages its shade with the new one in `vertices8` only: high byte 100 with
  // shade 50 gives 75, with integer division truncating. When the room is full, a new vertex is
  // silently dropped.
  if (int e = FindVertex(room, x, y, z)) {
    int16_t& lighting = room.vertices8[e - 1].lighting;
    SetHighByte(lighting, static_cast<uint8_t>((HighByte(lighting) + shade) / 2));
    return;
  }
  if (room.numVertices >= kMaxRoomVertices) return;
  AppendVertex(room, x, y, z, shade);
}

void Ttrlevel::MergeTrcLayers(troom& room) {
  // Same result as AddVertex + FindVertex per layer vertex; the map only saves
  // the linear look-up (every coordinate triple is held once).
  std::unordered_map<uint64_t, int> index;
  for (int i = 0; i < room.numVertices; ++i) {
    const RoomVertex8& v = room.vertices8[i];
    // emplace keeps the first index for a repeated triple, matching FindVertex's first-match rule.
    index.emplace(CoordinateKey(v.x, v.y, v.z), i);
  }
  const size_t layerCount = room.layerBlocks.vertices.size();
  // Room vertex of each layer vertex, -1 where the room was full.
  std::vector<std::vector<int>> roomIndex(layerCount);
  for (size_t k = 0; k < layerCount; ++k) {
    const auto& block = room.layerBlocks.vertices[k];
    roomIndex[k].assign(block.size(), -1);
    for (size_t i = 0; i < block.size(); ++i) {
      const RoomVertex28& lv = block[i];
      const int16_t x = TruncateCoordinate(lv.x), y = TruncateCoordinate(lv.y),
                    z = TruncateCoordinate(lv.z);
      const uint64_t key = CoordinateKey(x, y, z);
      int a;
      if (auto it = index.find(key); it != index.end()) {
        a = it->second;
        int16_t& lighting = room.vertices8[a].lighting;
        // Halving the shade is AddVertex's average with a shade of 0: a high byte of 200 becomes
        // 100.
        SetHighByte(lighting, static_cast<uint8_t>(HighByte(lighting) / 2));
      } else if (room.numVertices < kMaxRoomVertices) {
        AppendVertex(room, x, y, z, 0);
        a = room.numVertices - 1;
        index.emplace(key, a);
      } else {
        continue;
      }
      // The last layer vertex that lands on a room vertex wins the 28-byte form. Its colour is
      // packed as 5-5-5 with red in bits 10-14. Blue 255, green 128, red 8 gives (1 << 10) + (16
      // << 5) + 31 = 1567.
      room.vertices28[a] = lv;
      const uint8_t blue = lv.colour[0], green = lv.colour[1], red = lv.colour[2];
      room.vertices12[a].lighting2 =
          static_cast<int16_t>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
      roomIndex[k][i] = a;
    }
  }

  // Faces. A face with a corner outside its layer's vertices, or on a vertex
  // the full room could not take, is left out: it has nothing to point at.
  auto corner = [&](size_t k, uint16_t layerVertex) {
    return layerVertex < roomIndex[k].size() ? roomIndex[k][layerVertex] : -1;
  };
  // Existing faces are discarded, so after the merge the room's faces come only from its layers. A
  // full room makes each later layer's loop stop at once.
  room.SetRectangleCount(0);
  room.SetTriangleCount(0);
  for (size_t k = 0; k < layerCount; ++k) {
    for (const RoomRect12& r : room.layerBlocks.rectangles[k]) {
      if (room.numRectangles >= kMaxRoomRectangles) break;
      int c[4];
      bool ok = true;
      // Short-circuiting stops at the first corner that does not map; the unset entries are never
      // used because the face is skipped.
      for (int j = 0; j < 4; ++j) ok = ok && (c[j] = corner(k, r.vertices[j])) >= 0;
      if (!ok) continue;
      room.SetRectangleCount(static_cast<uint16_t>(room.numRectangles + 1));
      RoomRect10& r10 = room.rectangles10.back();
      RoomRect12& r12 = room.rectangles12.back();
      for (int j = 0; j < 4; ++j) r10.vertices[j] = r12.vertices[j] = static_cast<uint16_t>(c[j]);
      r10.texture = r12.texture = r.texture;
      // Only the longer face forms carry effects; the texture goes to both forms.
      r12.effects = r.effects;
    }
    for (const RoomTri10& t : room.layerBlocks.triangles[k]) {
      if (room.numTriangles >= kMaxRoomTriangles) break;
      int c[3];
      bool ok = true;
      for (int j = 0; j < 3; ++j) ok = ok && (c[j] = corner(k, t.vertices[j])) >= 0;
      if (!ok) continue;
      room.SetTriangleCount(static_cast<uint16_t>(room.numTriangles + 1));
      RoomTri8& t8 = room.triangles8.back();
      RoomTri10& t10 = room.triangles10.back();
      for (int j = 0; j < 3; ++j) t8.vertices[j] = t10.vertices[j] = static_cast<uint16_t>(c[j]);
      t8.texture = t10.texture = t.texture;
      t10.effects = t.effects;
    }
  }
}

// Only the first layer is changed, and a room without layers is left alone. Its bounding box runs
// over x from 0 to numXSectors * kSectorUnits, over y from yTop to yBottom, and over z from 0 to
// numZSectors * kSectorUnits.
void PatchFirstTrcLayer(troom& r) {
  if (r.layers.empty()) return;
  RoomLayer& l = r.layers[0];
  l.word4 = 0;
  l.word10 = 0;
  l.word12 = 0;
  l.word40 = 0;
  l.words44[0] = 0x0036362C;
  l.words44[1] = 0x022E1DE4;
  l.words44[2] = 0x01651DB0;
  l.boundingBox[0] = 0.0f;
  l.boundingBox[1] = static_cast<float>(r.yTop);
  l.boundingBox[2] = 0.0f;
  l.boundingBox[3] = static_cast<float>(r.numXSectors * kSectorUnits);
  l.boundingBox[4] = static_cast<float>(r.yBottom);
  l.boundingBox[5] = static_cast<float>(r.numZSectors * kSectorUnits);
}

void Ttrlevel::MarkAnimatedTextures() {
  if (numAnimatedTextures <= 0) return;
  const size_t words = animatedTextures.size();
  // Word 0 is the range count, read as signed: a value above 32767 turns negative and marks
  // nothing. Each range is a word holding its length minus one, followed by its texture indices.
  const int ranges = static_cast<int16_t>(animatedTextures[0]);
  size_t cursor = 1;
  for (int r = 1; r <= ranges && cursor < words; ++r) {
    const size_t n = size_t(animatedTextures[cursor]) + 1;
    ++cursor;
    for (size_t i = 0; i < n && cursor < words; ++i, ++cursor) {
      // Each listed texture gets its 1-based range number; for example {2, 1, 5, 6, 0, 9} marks
      // textures 5 and 6 with 1 and texture 9 with 2. Indices past the texture list are skipped,
      // and a texture listed twice keeps the later range.
      const uint16_t texture = animatedTextures[cursor];
      if (texture < objectTextures.size())
        objectTextures[texture].AnimRange = static_cast<uint16_t>(r);
    }
  }
}

}  // namespace ruvik

namespace ruvik {

uint64_t RoomGeometryHash(const troom& r) {
  // Chains ContentHash over raw element bytes, each call seeded with the hash so far. Reordering
  // these steps changes every result, so the order must match wherever `geometryHash` was taken.
  auto add = [](uint64_t h, const auto& v) {
    return ContentHash(reinterpret_cast<const uint8_t*>(v.data()),
                       v.size() * sizeof(typename std::decay_t<decltype(v)>::value_type), h);
  };
  const uint16_t counts[4] = {r.numVertices, r.numRectangles, r.numTriangles, r.numSprites};
  uint64_t h = ContentHash(reinterpret_cast<const uint8_t*>(counts), sizeof counts);
  h = add(h, r.vertices8);
  h = add(h, r.vertices12);
  h = add(h, r.vertices28);
  h = add(h, r.rectangles10);
  h = add(h, r.rectangles12);
  h = add(h, r.triangles8);
  h = add(h, r.triangles10);
  h = add(h, r.sprites);
  return h;
}

}  // namespace ruvik
