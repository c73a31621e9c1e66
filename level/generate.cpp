/*
 * Builds a whole level in memory from GenerateOptions, shaped by the generation code: signature,
 * textiles, a grey palette, rooms on a grid, one floor data word, four object textures, items
 * spread over the rooms and a sound map. FillRoom fills every stored form of vertices, faces and
 * statics, so each generation finds its own form filled. Rooms are built before items because each
 * item takes its room's position. Items are filled in their items2 form, and SyncItemsFrom2 runs
 * once all of them are set.
 */
#include "level/generate.h"

#include <cmath>
#include <cstring>

namespace ruvik {

namespace {

// kTR3 takes kSigTR3a; every code not listed, such as kTR4 or kTRC, gets kSigTR4.
uint32_t SignatureOf(int32_t code) {
  switch (code) {
    case kTR1:
    case kTR1Addon:
      return kSigTR1;
    case kTR2:
    case kTR2Trg:
      return kSigTR2;
    case kTR3:
      return kSigTR3a;
    default:
      return kSigTR4;
  }
}

void FillRoom(troom& r, const GenerateOptions& o, int index) {
  // Sixteen rooms per row, eight sectors apart: room 17 stands at x = z = 8 * kSectorUnits.
  r.x = (index % 16) * 8 * kSectorUnits;
  r.z = (index / 16) * 8 * kSectorUnits;
  // The top cycles between one, two and three sectors above the floor: room 5 gets -3 *
  // kSectorUnits.
  r.yTop = -kSectorUnits * (1 + index % 3);
  r.yBottom = 0;
  r.alternateRoom = -1;
  r.flags = static_cast<uint16_t>(index % 2 ? 0x0001 : 0x0000);
  r.SetSectorCount(o.sectorsZ, o.sectorsX);
  for (size_t i = 0; i < r.sectors.size(); ++i) {
    Sector& s = r.sectors[i];
    s.floorDataIndex = 0;
    s.boxIndex = 0xFFFF;
    s.roomBelow = s.roomAbove = 0xFF;
    s.floor = 0;
    s.ceiling = static_cast<int8_t>(r.yTop / kClickUnits);
  }
  // A grid of vertices on the floor, faces over neighbouring vertices.
  const int side = std::max(2, static_cast<int>(std::ceil(std::sqrt(double(o.vertices)))));
  r.SetVertexCount(o.vertices);
  for (int i = 0; i < o.vertices; ++i) {
    const int16_t x = static_cast<int16_t>((i % side) * kClickUnits);
    const int16_t z = static_cast<int16_t>((i / side) * kClickUnits);
    r.vertices8[i] = RoomVertex8{x, 0, z, 0x1000};
    r.vertices12[i] = RoomVertex12{x, 0, z, 0x1000, 0x0010, 0x3DEF};
    r.vertices28[i] = RoomVertex28{float(x), 0.0f, float(z), 0, -1, 0, {128, 128, 128, 255}};
  }
  // Indices wrap modulo the vertex count, and with no vertices every corner is 0. With 10 vertices
  // and side 4, rectangle 8 takes vertices 8, 9, 3 and 2.
  auto vertex = [&](int i) { return static_cast<uint16_t>(o.vertices ? i % o.vertices : 0); };
  r.SetRectangleCount(o.rectangles);
  for (int i = 0; i < o.rectangles; ++i) {
    RoomRect10 q{{vertex(i), vertex(i + 1), vertex(i + side + 1), vertex(i + side)},
                 static_cast<uint16_t>(i % 4)};
    r.rectangles10[i] = q;
    // Only the smaller record's bytes are copied, so the rest of the larger form keeps what it
    // held.
    std::memcpy(&r.rectangles12[i], &q, sizeof q);
  }
  r.SetTriangleCount(o.triangles);
  for (int i = 0; i < o.triangles; ++i) {
    RoomTri8 t{{vertex(i), vertex(i + 1), vertex(i + side)}, static_cast<uint16_t>(i % 4)};
    r.triangles8[i] = t;
    std::memcpy(&r.triangles10[i], &t, sizeof t);
  }
  r.SetLightCount(o.lights);
  r.SetStaticCount(o.statics);
  for (int i = 0; i < o.statics; ++i) {
    r.statics18[i] = RoomStatic18{r.x + 512, 0, r.z + 512, 0, 0x1000, 0};
    r.statics20[i] = RoomStatic20{r.x + 512, 0, r.z + 512, 0, 0x1000, 0x1000, 0};
  }
  // Only kTRC rooms get a layer; its blocks point at the 28-byte vertices, 12-byte rectangles and
  // 10-byte triangles filled above.
  if (o.code == kTRC) {
    // One layer holding the whole room, as the writer lays it out.
    r.SetLayerCount(1);
    r.layers[0].numVertices = r.numVertices;
    r.layers[0].numRectangles = r.numRectangles;
    r.layers[0].numTriangles = r.numTriangles;
    r.layerBlocks.vertices[0] = r.vertices28;
    r.layerBlocks.rectangles[0] = r.rectangles12;
    r.layerBlocks.triangles[0] = r.triangles10;
    PatchFirstTrcLayer(r);
    const float yTop = static_cast<float>(r.yTop), yBottom = static_cast<float>(r.yBottom);
    // These fields take the float's bit pattern, not a converted integer.
    std::memcpy(&r.roomYTop, &yTop, 4);
    std::memcpy(&r.roomYBottom, &yBottom, 4);
  }
}

}  // namespace

Ttrlevel GenerateLevel(const GenerateOptions& o) {
  Ttrlevel l;
  l.LoadedMarker = true;
  l.LevelVersion = o.code;
  l.fileVersion = SignatureOf(o.code);
  l.numTextiles = o.textiles;
  // Each textile takes 65536 bytes, so 3 textiles make 196608.
  l.textile8Size = static_cast<uint32_t>(o.textiles) * 65536u;
  if (o.code <= kTR3) {
    l.textiles8.assign(l.textile8Size, 0);
    for (size_t i = 0; i < l.textiles8.size(); ++i)
      l.textiles8[i] = static_cast<uint8_t>((i >> 5) ^ (i >> 13));
    // Only kTR2 and kTR3 also get 16-bit textiles.
    if (o.code >= kTR2) l.textiles16.assign(size_t(o.textiles) * 131072, 0x7F);
  } else {
    // Later generations store the 32-bit, 16-bit and two misc textiles, with each size taken from
    // its filled vector.
    l.textileCounts[0] = static_cast<uint16_t>(o.textiles);
    l.textiles32.assign(size_t(o.textiles) * 262144, 0x80);
    l.textiles16.assign(size_t(o.textiles) * 131072, 0x7F);
    l.texturesMisc.assign(2 * 262144, 0x40);
    l.textiles32Size = static_cast<uint32_t>(l.textiles32.size());
    l.textiles16Size = static_cast<uint32_t>(l.textiles16.size());
    l.texturesMiscSize = static_cast<uint32_t>(l.texturesMisc.size());
  }
  for (int i = 0; i < 256; ++i) {
    l.Palette[3 * i] = static_cast<uint8_t>(i / 4);
    l.Palette[3 * i + 1] = static_cast<uint8_t>(i / 4);
    l.Palette[3 * i + 2] = static_cast<uint8_t>(i / 4);
  }
  // Set after the loop, which would otherwise leave entry 0 as (0, 0, 0).
  l.Palette[0] = 255;
  l.Palette[1] = 0;
  l.Palette[2] = 255;

  l.SetRoomCount(o.rooms);
  for (int i = 0; i < o.rooms; ++i) FillRoom(l.rooms[i], o, i);

  l.SetFloorDataCount(1);
  l.SetObjectTextureCount(4);
  for (int i = 0; i < 4; ++i) {
    ObjectTexture& t = l.objectTextures[i];
    t.textile = 0;
    const uint8_t c[16] = {1, uint8_t(i * 64),      1, 0,  1, uint8_t(i * 64 + 63), 1, 0,
                           1, uint8_t(i * 64 + 63), 1, 63, 1, uint8_t(i * 64),      1, 63};
    std::memcpy(t.corners, c, 16);
  }
  l.SetItemCount(o.items);
  for (int i = 0; i < o.items; ++i) {
    Item2& it = l.items2[i];
    it.objectId = 0;
    // Items go round the rooms in turn, 1536 units in from the room's corner; with no rooms they
    // go to room 0 at the origin.
    it.room = static_cast<int16_t>(o.rooms ? i % o.rooms : 0);
    const troom* r = o.rooms ? &l.rooms[it.room] : nullptr;
    it.x = (r ? r->x : 0) + 1536;
    it.y = 0;
    it.z = (r ? r->z : 0) + 1536;
    it.intensity1[0] = 0xFF;
    it.intensity1[1] = 0xFF;
  }
  l.SyncItemsFrom2();
  // Codes up to kTR1Addon get 512 entries, kTRC gets 900, and every other code gets 740, all set
  // to 0xFF.
  const size_t mapSize = o.code <= kTR1Addon ? 512 : o.code == kTRC ? 900 : 740;
  l.SoundMap.assign(mapSize, 0xFF);
  return l;
}

}  // namespace ruvik
