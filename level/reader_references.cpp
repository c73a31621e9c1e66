// What the room records name, checked once every section is read: a room
// whose counts were changed may still parse to the end of the file (its
// records then trade bytes with each other), but the records it reads name
// vertices, boxes, floor data and rooms the level does not have.
#include <optional>

#include "level/reader_internal.h"

namespace ruvik {

namespace {

// The first record of a room that names what the level lacks.
struct BadReference {
  DamageEntry::Kind kind = DamageEntry::Kind::kBadReference;
  std::string record;  // "sector 3", "sprite 0", ...
  const char* unit = "";
  uint64_t stated = 0, held = 0;
  uint64_t offset = 0;
};

struct LevelCounts {
  size_t rooms, boxes, floorData, spriteTextures;
  bool boxWordPacked;  // TR3 on: bits 4-14 of a sector's box word name the box
};

std::optional<BadReference> Bad(std::string record, const char* unit, uint64_t value,
                                uint64_t count, uint64_t offset) {
  return BadReference{
      DamageEntry::Kind::kBadReference, std::move(record), unit, value, count, offset};
}

// The faces and sprites of a TR1-TR4 room name its own vertices, and its
// sprites the level's sprite textures; no two sprites share a vertex (each
// stands where its vertex puts it).
std::optional<BadReference> GeometryReference(const troom& r, const LevelCounts& n,
                                              uint32_t rectsAt, uint32_t trisAt,
                                              uint32_t spritesAt) {
  const uint16_t nv = r.numVertices;
  for (size_t i = 0; i < r.rectangles10.size(); ++i) {
    for (int j = 0; j < 4; ++j) {
      const uint16_t v = r.rectangles10[i].vertices[j];
      if (v >= nv)
        return Bad("rectangle " + std::to_string(i), "vertex", v, nv, rectsAt + 10 * i + 2 * j);
    }
  }
  for (size_t i = 0; i < r.triangles8.size(); ++i) {
    for (int j = 0; j < 3; ++j) {
      const uint16_t v = r.triangles8[i].vertices[j];
      if (v >= nv)
        return Bad("triangle " + std::to_string(i), "vertex", v, nv, trisAt + 8 * i + 2 * j);
    }
  }
  std::vector<int32_t> spriteAt(r.sprites.size() > 1 ? nv : 0, -1);
  for (size_t i = 0; i < r.sprites.size(); ++i) {
    const uint16_t v = static_cast<uint16_t>(r.sprites[i].vertex);
    const uint16_t t = static_cast<uint16_t>(r.sprites[i].texture);
    const uint64_t at = spritesAt + 4 * i;
    if (v >= nv) return Bad("sprite " + std::to_string(i), "vertex", v, nv, at);
    if (t >= n.spriteTextures) {
      return Bad("sprite " + std::to_string(i), "sprite texture", t, n.spriteTextures, at + 2);
    }
    if (spriteAt.empty()) continue;
    if (spriteAt[v] >= 0) {
      return BadReference{DamageEntry::Kind::kStackedSprites,
                          "sprite " + std::to_string(i),
                          "vertex",
                          v,
                          static_cast<uint64_t>(spriteAt[v]),
                          at};
    }
    spriteAt[v] = static_cast<int32_t>(i);
  }
  return std::nullopt;
}

// A room's portals lead to rooms of the level; its sectors name floor data
// (index 0 names none), a box or none, and rooms below and above or none.
std::optional<BadReference> SectorReference(const troom& r, const LevelCounts& n,
                                            uint32_t portalsAt, uint32_t sectorsAt) {
  for (size_t i = 0; i < r.portals.size(); ++i) {
    const uint16_t room = r.portals[i].adjoiningRoom;
    if (room >= n.rooms) {
      return Bad("portal " + std::to_string(i), "adjoining room", room, n.rooms,
                 portalsAt + 32 * i);
    }
  }
  constexpr uint8_t kNoRoom = 255;
  for (size_t i = 0; i < r.sectors.size(); ++i) {
    const Sector& s = r.sectors[i];
    const uint64_t at = sectorsAt + 8 * i;
    const std::string record = "sector " + std::to_string(i);
    if (s.floorDataIndex != 0 && s.floorDataIndex >= n.floorData)
      return Bad(record, "floor data index", s.floorDataIndex, n.floorData, at);
    const uint32_t box = n.boxWordPacked ? (s.boxIndex >> 4) & 0x7FF : s.boxIndex;
    const uint32_t noBox = n.boxWordPacked ? 0x7FF : 0xFFFF;
    if (box != noBox && box >= n.boxes) return Bad(record, "box", box, n.boxes, at + 2);
    if (s.roomBelow != kNoRoom && s.roomBelow >= n.rooms)
      return Bad(record, "room below", s.roomBelow, n.rooms, at + 4);
    if (s.roomAbove != kNoRoom && s.roomAbove >= n.rooms)
      return Bad(record, "room above", s.roomAbove, n.rooms, at + 6);
  }
  return std::nullopt;
}

}  // namespace

void LevelReader::RoomReferences() {
  // A file that ends early holds zeros where its records were cut: that is
  // reported already, and what the zeros name says nothing more.
  if (endReported) return;
  const LevelCounts counts{lv.rooms.size(), code <= kTR1Addon ? lv.boxes1.size() : lv.boxes2.size(),
                           lv.floorData.size(), lv.spriteTextures.size(), code >= kTR3};
  for (size_t k = 0; k < lv.rooms.size() && k < roomsAt.size(); ++k) {
    const troom& r = lv.rooms[k];
    const RoomRecordsAt& at = roomsAt[k];
    // One entry per room: its first record that names what the level lacks.
    std::optional<BadReference> bad;
    if (code != kTRC) bad = GeometryReference(r, counts, at.rectangles, at.triangles, at.sprites);
    if (!bad) bad = SectorReference(r, counts, at.portals, at.sectors);
    if (!bad) continue;
    shortRead = true;
    Report(bad->kind, "room " + std::to_string(k) + " " + bad->record, bad->unit, bad->stated,
           bad->held, bad->offset);
  }
}

}  // namespace ruvik
