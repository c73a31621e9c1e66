#include "tests/support/fixtures_realign.h"

#include <cstring>
#include <optional>
#include <stdexcept>

#include "tests/support/fixtures_damage.h"

namespace fixture {

namespace {

enum { TR1 = 1, TUB = 2, TR2 = 3, TRG = 4, TR3 = 5, TR4 = 6, TRC = 7 };

// Where room 0 starts: after the room count (TR4: in the level data, after
// its unused word and the room count).
size_t Room0At(const Bytes& file, int code) {
  if (code <= TUB) return 4 + 4 + size_t(kTextiles) * 65536 + 4 + 2;
  if (code <= TR3) return 4 + 768 + 1024 + 4 + size_t(kTextiles) * (65536 + 131072) + 4 + 2;
  if (code == TR4) return 4 + 2;
  return TrcRoom0At(file);
}

void Put8(Bytes& b, size_t at, uint8_t v) { b[at] = v; }

// A field of the last sector (floor data, box, room below, room above), from
// where the sectors start; none for the other fields.
std::optional<size_t> LastSectorFieldAt(size_t sectors, size_t lastSector, RoomField field) {
  const size_t at = sectors + lastSector * 8;
  switch (field) {
    case RoomField::kSectorFloorData:
      return at;
    case RoomField::kSectorBox:
      return at + 2;
    case RoomField::kSectorRoomBelow:
      return at + 4;
    case RoomField::kSectorRoomAbove:
      return at + 6;
    default:
      return std::nullopt;
  }
}

}  // namespace

size_t Room0FieldAt(const Bytes& file, int code, RoomField field) {
  const size_t room = Room0At(file, code);
  const size_t lastSector = size_t(kSectorsZ) * kSectorsX - 1;
  if (code == TRC) {
    // head, one light, one fog bulb, the sectors, the portal count
    const size_t sectors = room + 216 + 88 + 36;
    const size_t portal = sectors + (lastSector + 1) * 8 + 2;
    if (field == RoomField::kPortalRoom) return portal;
    if (const auto at = LastSectorFieldAt(sectors, lastSector, field)) return *at;
    throw std::logic_error("fixture: a fifth-game room has no such field");
  }
  // x, z, y bottom, y top, data size, vertex count, the vertices
  const size_t vertexBytes = code <= TUB ? 8 : 12;
  const size_t rectangles = room + 16 + 4 + 2 + kVerticesPerRoom * vertexBytes + 2;
  const size_t triangles = rectangles + 10 + 2;
  const size_t sprites = triangles + 8 + 2;
  const size_t portals = sprites + 4 + 2;
  const size_t sectors = portals + 32 + 4;
  if (const auto at = LastSectorFieldAt(sectors, lastSector, field)) return *at;
  switch (field) {
    case RoomField::kRectangleVertex:
      return rectangles + 6;
    case RoomField::kTriangleCount:
      return triangles - 2;
    case RoomField::kTriangleFirstVertex:
      return triangles;
    case RoomField::kTriangleVertex:
      return triangles + 4;
    case RoomField::kSpriteVertex:
      return sprites;
    case RoomField::kSpriteTexture:
      return sprites + 2;
    case RoomField::kPortalRoom:
      return portals;
    default:
      break;
  }
  return 0;
}

Bytes WithRoom0Field(int code, RoomField field, uint16_t value) {
  return WithRoom0Fields(code, {{field, value}});
}

Bytes WithRoom0Fields(int code, const std::vector<FieldValue>& values) {
  const Bytes file = MakeLevel(code);
  Bytes host = code == TR4 ? ChunkContent(file, 3) : file;
  for (const FieldValue& v : values) {
    const size_t at = Room0FieldAt(file, code, v.field);
    if (v.field == RoomField::kSectorRoomBelow || v.field == RoomField::kSectorRoomAbove) {
      Put8(host, at, static_cast<uint8_t>(v.value));
    } else {
      Put16(host, at, v.value);
    }
  }
  return code == TR4 ? WithLevelData(file, host) : host;
}

Bytes WithSecondSprite(int code, uint16_t vertex, size_t& at) {
  if (code == TRC) throw std::logic_error("fixture: a fifth-game room has no sprites");
  const Bytes file = MakeLevel(code);
  Bytes host = code == TR4 ? ChunkContent(file, 3) : file;
  const size_t room = Room0At(file, code);
  const size_t first = Room0FieldAt(file, code, RoomField::kSpriteVertex);
  at = first + 4;
  const uint16_t sprite[2] = {vertex, 1};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(sprite);
  host.insert(host.begin() + static_cast<std::ptrdiff_t>(at), p, p + 4);
  Put16(host, first - 2, 2);                           // sprite count
  Put32(host, room + 16, Get32(host, room + 16) + 2);  // data size, in 16-bit words
  return code == TR4 ? WithLevelData(file, host) : host;
}

}  // namespace fixture
