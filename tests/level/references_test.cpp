// Room records that name what the level lacks (a vertex, a sprite texture,
// a room, floor data, a box) or two sprites at one vertex: each loads with
// one report entry naming the room, the record and the field's byte, and an
// unedited save writes the file's bytes. The same records naming what the
// level has load without a report.
#include <gtest/gtest.h>

#include "level/trlevel.h"
#include "tests/support/fixtures_realign.h"
#include "tests/support/test_util.h"

using namespace ruvik;
using fixture::RoomField;

namespace {

struct Case {
  const char* what;
  int code;
  RoomField field;
  uint16_t good, bad;   // a value naming what the level has, and one it lacks
  const char* section;  // the entry for `bad`: where, which field, what it
  const char* unit;     // names and how many of those the level has
  uint64_t stated, held;
};

// The fixture's room 0 has 4 vertices; the level 2 rooms, 2 boxes, 5 floor
// data words and 2 sprite textures. The sector fields are the last sector's.
const Case kCases[] = {
    {"rectangle vertex", kTR1, RoomField::kRectangleVertex, 3, 4, "room 0 rectangle 0", "vertex", 4,
     4},
    {"triangle vertex", kTR3, RoomField::kTriangleVertex, 3, 0xFFFF, "room 0 triangle 0", "vertex",
     0xFFFF, 4},
    {"sprite vertex", kTR2, RoomField::kSpriteVertex, 2, 4, "room 0 sprite 0", "vertex", 4, 4},
    {"sprite texture", kTR4, RoomField::kSpriteTexture, 1, 2, "room 0 sprite 0", "sprite texture",
     2, 2},
    {"portal to a room", kTR2, RoomField::kPortalRoom, 0, 2, "room 0 portal 0", "adjoining room", 2,
     2},
    {"fifth-game portal", kTRC, RoomField::kPortalRoom, 1, 300, "room 0 portal 0", "adjoining room",
     300, 2},
    {"floor data index", kTR1, RoomField::kSectorFloorData, 4, 5, "room 0 sector 5",
     "floor data index", 5, 5},
    {"box", kTR2, RoomField::kSectorBox, 1, 2, "room 0 sector 5", "box", 2, 2},
    // From the third game on, bits 4-14 name the box (0x7FF: none); bit 15
    // and the low four bits are flags and the floor's material.
    {"packed box", kTR3, RoomField::kSectorBox, 0x801F, 0x802F, "room 0 sector 5", "box", 2, 2},
    {"packed no box", kTR4, RoomField::kSectorBox, 0x7FF6, 0x0026, "room 0 sector 5", "box", 2, 2},
    {"room below", kTR2, RoomField::kSectorRoomBelow, 1, 2, "room 0 sector 5", "room below", 2, 2},
    {"room above", kTRC, RoomField::kSectorRoomAbove, 0, 254, "room 0 sector 5", "room above", 254,
     2},
};

TEST(RoomReferences, EachRecordNamingWhatTheLevelLacksIsReportedAtItsByte) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string name = fixture::FileName(c.code);
    const Bytes good = fixture::WithRoom0Field(c.code, c.field, c.good);
    Ttrlevel clean;
    ASSERT_EQ(LoadBytes(clean, good, name), 0);
    EXPECT_TRUE(clean.damage.empty()) << FormatDamageReport(clean.damage);

    const Bytes bad = fixture::WithRoom0Field(c.code, c.field, c.bad);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, bad, name), 0);
    ASSERT_EQ(l.damage.entries.size(), 1u) << FormatDamageReport(l.damage);
    const DamageEntry& e = l.damage.entries[0];
    EXPECT_EQ(e.kind, DamageEntry::Kind::kBadReference);
    EXPECT_EQ(e.section, c.section);
    EXPECT_EQ(e.unit, c.unit);
    EXPECT_EQ(e.offset, fixture::Room0FieldAt(bad, c.code, c.field));
    EXPECT_EQ(e.inLevelData, c.code == kTR4);
    EXPECT_EQ(e.stated, c.stated);
    EXPECT_EQ(e.held, c.held);
    EXPECT_TRUE(l.SaveToMemory(name) == bad);
  }
}

TEST(RoomReferences, TwoSpritesAtOneVertexAreReported) {
  for (int code : {kTR1, kTR2, kTR4}) {
    SCOPED_TRACE(code);
    const std::string name = fixture::FileName(code);
    size_t at = 0;
    // The fixture's sprite stands at vertex 3.
    Ttrlevel clean;
    ASSERT_EQ(LoadBytes(clean, fixture::WithSecondSprite(code, 2, at), name), 0);
    EXPECT_TRUE(clean.damage.empty()) << FormatDamageReport(clean.damage);
    ASSERT_EQ(clean.rooms[0].numSprites, 2);

    const Bytes bad = fixture::WithSecondSprite(code, 3, at);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, bad, name), 0);
    ASSERT_EQ(l.damage.entries.size(), 1u) << FormatDamageReport(l.damage);
    const DamageEntry& e = l.damage.entries[0];
    EXPECT_EQ(e.kind, DamageEntry::Kind::kStackedSprites);
    EXPECT_EQ(e.section, "room 0 sprite 1");
    EXPECT_EQ(e.stated, 3u);
    EXPECT_EQ(e.held, 0u);
    EXPECT_EQ(e.offset, at);
    EXPECT_TRUE(l.SaveToMemory(name) == bad);
  }
}

TEST(RoomReferences, ATriangleCountThatShiftsTheParseOntoTheFileAgainIsReported) {
  // Room 0's triangle starts at vertex 3. With the triangle count set to 0,
  // that vertex is read as a sprite count: three sprites take the bytes of
  // the triangle, the sprite count and the sprite, so the room's data size
  // and the rest of the file agree again. The second word of the triangle,
  // a vertex, is now the first sprite's texture; the level has 2.
  for (int code : {kTR1, kTR2}) {
    SCOPED_TRACE(code);
    const std::string name = fixture::FileName(code);
    Ttrlevel clean;
    ASSERT_EQ(
        LoadBytes(clean, fixture::WithRoom0Field(code, RoomField::kTriangleFirstVertex, 3), name),
        0);
    EXPECT_TRUE(clean.damage.empty()) << FormatDamageReport(clean.damage);

    const Bytes shifted = fixture::WithRoom0Fields(
        code, {{RoomField::kTriangleFirstVertex, 3}, {RoomField::kTriangleCount, 0}});
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, shifted, name), 0);
    EXPECT_EQ(l.rooms[0].numTriangles, 0);
    EXPECT_EQ(l.rooms[0].numSprites, 3);
    ASSERT_EQ(l.damage.entries.size(), 1u) << FormatDamageReport(l.damage);
    const DamageEntry& e = l.damage.entries[0];
    EXPECT_EQ(e.kind, DamageEntry::Kind::kBadReference);
    EXPECT_EQ(e.section, "room 0 sprite 0");
    EXPECT_EQ(e.unit, "sprite texture");
    EXPECT_EQ(e.offset, fixture::Room0FieldAt(shifted, code, RoomField::kTriangleFirstVertex) + 4);
  }
}

TEST(RoomReferences, ACutFileIsReportedWhereItEndsOnly) {
  // The records after the end hold zeros, which name nothing the level has
  // either (no floor data, no box): the cut alone is reported.
  const Bytes file = fixture::MakeLevel(kTR2);
  const size_t at = fixture::Room0FieldAt(file, kTR2, RoomField::kSectorBox);
  const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at + 40));
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, cut, "a.tr2"), 0);
  ASSERT_FALSE(l.damage.empty());
  for (const DamageEntry& e : l.damage.entries) {
    EXPECT_EQ(e.kind, DamageEntry::Kind::kCut) << FormatDamageReport(l.damage);
  }
}

}  // namespace
