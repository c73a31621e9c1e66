#include "tests/support/fixtures_export.h"

#include <cstring>
#include <vector>

#include "level/generate.h"

namespace exportfixture {

namespace {

using ruvik::kTR4;
using ruvik::Ttrlevel;

struct Words {
  std::vector<uint16_t> w;
  Words& operator<<(int v) {
    w.push_back(uint16_t(v));
    return *this;
  }
};

// A mesh as the file holds it: centre, radius, vertices, light values (a
// negative count), textured rectangles and triangles, and for the first three
// games the coloured faces; padded to a multiple of 4 bytes.
struct MeshSpec {
  std::vector<std::array<int16_t, 3>> vertices;
  std::vector<std::array<uint16_t, 5>> rects;  // four corners, texture word
  std::vector<std::array<uint16_t, 4>> tris;   // three corners, texture word
  std::vector<std::array<uint16_t, 4>> colouredTris;
};

void AppendMesh(Words& out, const MeshSpec& m, int code) {
  const size_t start = out.w.size();
  out << 0 << 0 << 0 << 0 << 0;  // centre, radius
  out << int(m.vertices.size());
  for (const auto& v : m.vertices) out << v[0] << v[1] << v[2];
  out << -int(m.vertices.size());
  for (size_t i = 0; i < m.vertices.size(); ++i) out << 0x1000;
  const bool tr4 = code >= kTR4;
  out << int(m.rects.size());
  for (const auto& f : m.rects) {
    for (uint16_t x : f) out << x;
    if (tr4) out << 0;
  }
  out << int(m.tris.size());
  for (const auto& f : m.tris) {
    for (uint16_t x : f) out << x;
    if (tr4) out << 0;
  }
  if (!tr4) {
    out << 0;  // coloured rectangles
    out << int(m.colouredTris.size());
    for (const auto& f : m.colouredTris)
      for (uint16_t x : f) out << x;
  }
  if ((out.w.size() - start) % 2) out << 0;
}

void SetSprite(Ttrlevel& l, int code) {
  // One sprite texture on page 0, a 32 x 64 pixel picture at (64, 0).
  uint8_t tex[16] = {};
  if (code < kTR4) {
    const uint16_t width = 32 * 256 - 1, height = 64 * 256 - 1;
    const int16_t left = -128, top = -512, right = 128, bottom = 0;
    tex[2] = 64;
    std::memcpy(tex + 4, &width, 2);
    std::memcpy(tex + 6, &height, 2);
    std::memcpy(tex + 8, &left, 2);
    std::memcpy(tex + 10, &top, 2);
    std::memcpy(tex + 12, &right, 2);
    std::memcpy(tex + 14, &bottom, 2);
  } else {
    const int16_t left = 64, top = 0, right = 96, bottom = 64;
    std::memcpy(tex + 8, &left, 2);
    std::memcpy(tex + 10, &top, 2);
    std::memcpy(tex + 12, &right, 2);
    std::memcpy(tex + 14, &bottom, 2);
  }
  l.SetSpriteTextureCount(1);
  std::memcpy(l.spriteTextures[0].raw, tex, 16);
  const int32_t id = kSpriteId;
  const int16_t negativeLength = -1, offset = 0;
  l.SetSpriteSequenceCount(1);
  std::memcpy(l.spriteSequences[0].raw, &id, 4);
  std::memcpy(l.spriteSequences[0].raw + 4, &negativeLength, 2);
  std::memcpy(l.spriteSequences[0].raw + 6, &offset, 2);
}

}  // namespace

Ttrlevel MakeExportLevel(int code) {
  ruvik::GenerateOptions o;
  o.code = code;
  o.rooms = 2;
  o.items = kItems;
  Ttrlevel l = ruvik::GenerateLevel(o);

  // Meshes: 0 the square (a textured rectangle, and a coloured triangle in
  // the first three games), 1 the triangle.
  Words data;
  MeshSpec square;
  square.vertices = {
      {0, 0, 0}, {kSquareSide, 0, 0}, {kSquareSide, 0, kSquareSide}, {0, 0, kSquareSide}};
  square.rects = {{0, 1, 2, 3, 0}};
  square.colouredTris = {{0, 2, 1, 0x0101}};
  AppendMesh(data, square, code);
  const uint32_t second = uint32_t(data.w.size() * 2);
  MeshSpec triangle;
  triangle.vertices = {{0, 0, 0}, {128, 0, 0}, {0, 0, 128}};
  triangle.tris = {{0, 1, 2, 1}};
  AppendMesh(data, triangle, code);
  l.SetMeshDataCount(int32_t(data.w.size()));
  l.meshData = data.w;
  l.SetMeshPointerCount(3);
  l.meshPointers = {0, second, 0};

  // The moveable: two meshes, the second kChildLift units up the tree; no
  // animation (the meshes keep zero rotations).
  l.SetMeshTreeCount(4);
  l.meshTrees = {0, 0, uint32_t(-kChildLift), 0};
  l.SetMoveableCount(1);
  l.moveables[0] = ruvik::Moveable{kMoveableId, 2, 0, 0, 0, -1, {0, 0}};

  l.SetStaticMeshCount(1);
  l.staticMeshes[0] = ruvik::StaticMeshDef{kStaticId, 2, {}};
  l.rooms[0].statics18[0].rotation = kStaticAngle;
  l.rooms[0].statics20[0].rotation = kStaticAngle;

  SetSprite(l, code);

  // Room 0 flips to room 1.
  l.rooms[0].alternateRoom = 1;

  // Every room vertex, static and item lit differently, in every form.
  for (ruvik::troom& r : l.rooms) {
    for (size_t i = 0; i < r.vertices8.size(); ++i) {
      const int16_t shade = int16_t(1024 + 700 * i);
      const int16_t colour = int16_t(((4 + i) << 10) | ((20 - i) << 5) | (8 + 2 * i));
      r.vertices8[i].lighting = shade;
      r.vertices12[i].lighting1 = shade;
      r.vertices12[i].lighting2 = colour;
      const uint8_t bgra[4] = {uint8_t(40 + 9 * i), uint8_t(120 - 5 * i), uint8_t(60 + 7 * i), 255};
      std::memcpy(r.vertices28[i].colour, bgra, 4);
    }
  }
  l.rooms[0].statics18[0].intensity = kStaticIntensity;
  l.rooms[0].statics20[0].intensity1 = kStaticIntensity;

  // Room 0's last rectangle names an object texture the level does not have.
  ruvik::troom& r0 = l.rooms[0];
  r0.rectangles10[r0.numRectangles - 1].texture = kMissingTexture;
  r0.rectangles12[r0.numRectangles - 1].texture = kMissingTexture;

  const int ids[kItems] = {kMoveableId, kMoveableId, kMissingId, kSpriteId};
  const int rooms[kItems] = {0, 1, 0, 0};
  for (int i = 0; i < kItems; ++i) {
    ruvik::Item2& it = l.items2[i];
    it.objectId = int16_t(ids[i]);
    it.room = int16_t(rooms[i]);
    const ruvik::troom& r = l.rooms[size_t(rooms[i])];
    it.x = r.x + kItemX + 1024 * (i / 2);
    it.y = kItemY;
    it.z = r.z + kItemZ;
    const uint16_t angle = i == 0 ? kTurnedAngle : 0;
    it.angle[0] = uint8_t(angle & 0xFF);
    it.angle[1] = uint8_t(angle >> 8);
    it.intensity1[0] = uint8_t(kItemIntensity & 0xFF);
    it.intensity1[1] = uint8_t(kItemIntensity >> 8);
  }
  l.SyncItemsFrom2();
  for (ruvik::Item1& it : l.items1) {
    it.intensity[0] = uint8_t(kItemIntensity & 0xFF);
    it.intensity[1] = uint8_t(kItemIntensity >> 8);
  }
  return l;
}

}  // namespace exportfixture
