// Fixed-size records of the level model. Each record has the exact byte
// layout of the level file (little-endian), so whole arrays are read and
// written with one copy.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "level records are stored in host order and must be little-endian");

namespace ruvik {

// World units: a sector is 1024 units wide, a click (a step of floor or
// ceiling height) 256 units high.
constexpr int32_t kSectorUnits = 1024;
constexpr int32_t kClickUnits = 256;

// How many records a stated count may visit in an array: the count, cut to
// what the array holds; a negative count visits none.
template <typename Count, typename Array>
constexpr size_t Held(Count count, const Array& array) {
  if (count <= 0) return 0;
  return static_cast<uint64_t>(count) < array.size() ? static_cast<size_t>(count) : array.size();
}

#pragma pack(push, 1)

struct RoomVertex8 {  // TR1 family form, and the form the scene draws from
  int16_t x, y, z;
  int16_t lighting;
};

struct RoomVertex12 {  // TR2..TR4 form
  int16_t x, y, z;
  int16_t lighting1;
  uint16_t attributes;
  int16_t lighting2;
};

struct RoomVertex28 {  // TRC layer vertex
  float x, y, z;
  float nx, ny, nz;
  uint8_t colour[4];  // blue, green, red, alpha
};

struct RoomRect10 {
  uint16_t vertices[4];
  uint16_t texture;
};

struct RoomRect12 {
  uint16_t vertices[4];
  uint16_t texture;
  uint16_t effects;
};

struct RoomTri8 {
  uint16_t vertices[3];
  uint16_t texture;
};

struct RoomTri10 {
  uint16_t vertices[3];
  uint16_t texture;
  uint16_t effects;
};

struct RoomSprite {
  int16_t vertex;
  int16_t texture;
};

struct FogBulb {
  uint8_t raw[36];
};

struct Portal {
  uint16_t adjoiningRoom;
  int16_t normal[3];
  int16_t vertices[4][3];
};

struct Sector {
  uint16_t floorDataIndex;
  uint16_t boxIndex;
  uint8_t roomBelow;
  int8_t floor;
  uint8_t roomAbove;
  int8_t ceiling;
};

struct RoomLight18 {
  uint8_t raw[18];
};
struct RoomLight24 {
  uint8_t raw[24];
};
struct RoomLight46 {
  uint8_t raw[46];
};
struct RoomLight88 {
  uint8_t raw[88];
};

struct RoomStatic18 {
  int32_t x, y, z;
  uint16_t rotation;
  uint16_t intensity;
  uint16_t objectId;
};

struct RoomStatic20 {
  int32_t x, y, z;
  uint16_t rotation;
  uint16_t intensity1;
  uint16_t intensity2;
  uint16_t objectId;
};

struct RoomLayer {
  uint32_t numVertices;
  uint16_t word4;
  uint16_t numRectangles;
  uint16_t numTriangles;
  uint16_t word10;
  uint32_t word12;
  float boundingBox[6];  // min x, y, z, max x, y, z
  uint32_t word40;
  uint32_t words44[3];
};

struct Animation {
  uint8_t raw[40];
};  // TR4/TRC layout; TR1-TR3 leave bytes 16..23 zero
struct StateChange {
  uint8_t raw[6];
};
struct AnimDispatch {
  uint8_t raw[8];
};

struct Moveable {
  uint32_t objectId;
  uint16_t numMeshes;
  uint16_t startingMesh;
  uint32_t meshTree;
  uint32_t frameOffset;
  int16_t animation;
  uint8_t trcExtra[2];  // present in TRC files only
};

struct StaticMeshDef {
  uint32_t objectId;
  uint16_t mesh;
  uint8_t raw[26];
};

struct ObjectTexture {
  uint16_t attribute;
  uint16_t textile;
  uint16_t flags;           // TR4/TRC
  uint8_t corners[16];      // four corners: x coordinate, x pixel, y coordinate, y pixel
  uint32_t sourceWords[4];  // TR4/TRC
  uint16_t trcFiller;       // TRC
  uint16_t AnimRange;       // 0, or the 1-based animated range that lists this texture
};

struct SpriteTexture {
  uint8_t raw[16];
};
struct SpriteSequence {
  uint8_t raw[8];
};
struct CameraRecord {
  uint8_t raw[16];
};
struct FlybyCamera {
  uint8_t raw[40];
};
struct SoundSource {
  uint8_t raw[16];
};
struct Box20 {
  uint8_t raw[20];
};
struct Box8 {
  uint8_t raw[8];
};

struct Item1 {  // TR1 family
  int16_t objectId;
  int16_t room;
  int32_t x, y, z;
  uint8_t angle[2];
  uint8_t intensity[2];
  uint16_t flags;
};

struct Item2 {  // all later generations
  int16_t objectId;
  int16_t room;
  int32_t x, y, z;
  uint8_t angle[2];
  uint8_t intensity1[2];
  uint8_t intensity2[2];  // OCB for TR4/TRC
  uint16_t flags;
};

struct CinematicFrame {
  uint8_t raw[16];
};

struct AiObject {
  uint16_t objectId;
  uint16_t room;
  int32_t x, y, z;
  int16_t ocb;
  uint16_t flags;
  int32_t angle;
};

struct SoundDetail {
  uint8_t raw[8];
};

#pragma pack(pop)

static_assert(sizeof(RoomVertex8) == 8 && sizeof(RoomVertex12) == 12 && sizeof(RoomVertex28) == 28);
static_assert(sizeof(RoomRect10) == 10 && sizeof(RoomRect12) == 12);
static_assert(sizeof(RoomTri8) == 8 && sizeof(RoomTri10) == 10);
static_assert(sizeof(Portal) == 32 && sizeof(Sector) == 8);
static_assert(sizeof(RoomStatic18) == 18 && sizeof(RoomStatic20) == 20);
static_assert(sizeof(RoomLayer) == 56);
static_assert(sizeof(Moveable) == 20 && sizeof(StaticMeshDef) == 32);
static_assert(sizeof(Item1) == 22 && sizeof(Item2) == 24 && sizeof(AiObject) == 24);

}  // namespace ruvik
