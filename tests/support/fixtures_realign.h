// The fixtures of fixtures.h with one field of a room record changed, for
// the checks of what room records name: where each such field of room 0
// stands, laid out byte by byte from the file layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/fixtures.h"

namespace fixture {

// A field of room 0 that names another record. The fixture's room 0 has 4
// vertices, one rectangle (vertices 0-3), one triangle (0, 1, 2), one
// sprite (vertex 3, sprite texture 0), one portal (to room 1) and 2 x 3
// sectors (floor data 0-4, no box, no rooms below or above); the level has
// 2 rooms, 2 boxes, kFloorDataWords floor data words and 2 sprite textures.
enum class RoomField {
  kRectangleVertex,  // the rectangle's last vertex
  kTriangleCount,
  kTriangleFirstVertex,
  kTriangleVertex,  // the triangle's last vertex
  kSpriteVertex,
  kSpriteTexture,
  kPortalRoom,
  kSectorFloorData,  // of the last sector (as all below)
  kSectorBox,
  kSectorRoomBelow,  // 8 bits
  kSectorRoomAbove,  // 8 bits
};
constexpr int kSpriteTextures = 2;
constexpr int kBoxes = 2;

// Where `field` of room 0 of MakeLevel(code) stands: in the file, or in the
// inflated level data of a TR4 file. The rectangle, triangle and sprite
// fields only for codes 1-6.
size_t Room0FieldAt(const Bytes& file, int code, RoomField field);
// MakeLevel(code) with `field` of room 0 set to `value` (TR4: the level data
// compressed afresh).
Bytes WithRoom0Field(int code, RoomField field, uint16_t value);
// The same with several fields set.
struct FieldValue {
  RoomField field;
  uint16_t value;
};
Bytes WithRoom0Fields(int code, const std::vector<FieldValue>& values);
// MakeLevel(code) (codes 1-6) with a second sprite in room 0 after its
// first, at `vertex` with sprite texture 1; its sprite count and data size
// say so. Where the new sprite stands goes to `at`.
Bytes WithSecondSprite(int code, uint16_t vertex, size_t& at);

}  // namespace fixture
