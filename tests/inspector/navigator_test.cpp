/*
 * Checks the inspector's navigation helpers against the fixture level. The helpers covered are
 * item filtering by name, id, room and index (optionally limited to one room), one-line room
 * summaries, finding the sector under an item, and counting faces whose texture index is past the
 * level's object textures. Each test builds its own Session through MakeLevel, so the positions,
 * counts and flags it changes stay local to it.
 */
#include "inspector/navigator.h"

#include <gtest/gtest.h>

#include "tests/inspector/edit_fixture.h"

using namespace ruvik;
using edit_test::MakeLevel;

namespace {

// Items of the fixture: 0 Guard (id 10, room 0), 1 Lever (11, room 1),
// 2 Door (12, room 0), 3 Gun (13, room 1), then AI objects 4 and 5 (Horse,
// id 40, room 2).
std::vector<int> Matching(const Session& s, const std::string& filter, int onlyRoom = -1) {
  // The loop runs over the combined list of items and then AI objects. An onlyRoom of -1 places no
  // room limit, as the empty-filter cases show.
  std::vector<int> out;
  for (int i = 0; i < CombinedItemCount(s.level); ++i)
    if (ItemMatchesFilter(s, i, filter, onlyRoom)) out.push_back(i);
  return out;
}

TEST(ItemFilter, NameIdRoomAndIndex) {
  Session s;
  MakeLevel(s, kTR4);
  struct Case {
    const char* filter;
    int onlyRoom;
    std::vector<int> expected;
  };
  // A bare number matches either an index or a room, so "2" picks index 2 and both AI objects in
  // room 2. Terms must all hold, so "horse room:1" matches nothing. An unreadable "id:x" matches
  // nothing rather than everything.
  for (const Case& c : std::vector<Case>{
           {"", -1, {0, 1, 2, 3, 4, 5}},
           {"   ", -1, {0, 1, 2, 3, 4, 5}},
           {"guard", -1, {0}},
           {"O", -1, {2, 4, 5}},  // dOor, hOrse: names, case ignored
           {"id:12", -1, {2}},
           {"room:1", -1, {1, 3}},
           {"#5", -1, {5}},
           {"2", -1, {2, 4, 5}},  // index 2, room 2 of the AI objects
           {"horse room:2", -1, {4, 5}},
           {"horse room:1", -1, {}},
           {"id:x", -1, {}},
           {"", 0, {0, 2}},
           {"gun", 1, {3}},
           {"gun", 0, {}},
       }) {
    EXPECT_EQ(Matching(s, c.filter, c.onlyRoom), c.expected) << c.filter << " " << c.onlyRoom;
  }
  // Indexes outside the six-entry combined list, -1 and 6, are rejected.
  EXPECT_FALSE(ItemMatchesFilter(s, -1, ""));
  EXPECT_FALSE(ItemMatchesFilter(s, 6, ""));
}

TEST(RoomList, CountsAndAlternate) {
  Session s;
  MakeLevel(s, kTR4);
  s.level.rooms[1].alternateRoom = 2;
  EXPECT_EQ(RoomListEntry(s, 0), "Room #0  items 2  statics 2");
  EXPECT_EQ(RoomListEntry(s, 1), "Room #1  items 2  statics 3  alt 2");
  EXPECT_EQ(RoomListEntry(s, 2), "Room #2  items 2  statics 4");
  // Room 3 is past the fixture's three rooms, so only the bare heading comes back.
  EXPECT_EQ(RoomListEntry(s, 3), "Room #3");
}

TEST(ItemSectors, TheSectorUnderTheItemOrNone) {
  Session s;
  MakeLevel(s, kTR4);  // 2 x 2 sector rooms at 0, 0
  Ttrlevel& l = s.level;
  struct Case {
    int32_t x, z;
    bool inside;
    int column, row;
  };
  // Sectors are 1024 units wide and counted from 1. x 1023, z 1024 gives column 1, row 2, and x
  // 2048 lies past the two-sector room. Outside cases return false, and their column and row are
  // not checked.
  for (const Case& c :
       {Case{0, 0, true, 1, 1}, Case{1023, 1024, true, 1, 2}, Case{2047, 0, true, 2, 1},
        Case{2048, 0, false, 0, 0}, Case{-1, 0, false, 0, 0}, Case{0, 5000, false, 0, 0}}) {
    l.items1[0].x = c.x;
    l.items1[0].z = c.z;
    int column = 0, row = 0;
    EXPECT_EQ(ItemSector(l, 0, column, row), c.inside) << c.x << "," << c.z;
    if (c.inside) {
      EXPECT_EQ(column, c.column);
      EXPECT_EQ(row, c.row);
    }
  }
  // An AI object is measured from its own room's origin. With room 2 moved to x 1024, x 2053 is
  // 1029 into the room, which is column 2, and z 10 is row 1.
  l.rooms[2].x = 1024;
  l.aiObjects[0].x = 2048 + 5;
  l.aiObjects[0].z = 10;
  int column = 0, row = 0;
  ASSERT_TRUE(ItemSector(l, edit_test::kItems, column, row));
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 1);
}

TEST(MissingTextures, CutObjectTexturesAreCountedAndTold) {
  Session s;
  MakeLevel(s, kTR2);
  troom& room = s.level.rooms[1];
  room.SetRectangleCount(3);
  room.SetTriangleCount(2);
  // With two object textures, indexes 2 and 5 are missing. 0, 1 and 0x8001 count as present, so
  // the bits above the index are not compared, and 0x8001 counts as 1.
  s.level.SetObjectTextureCount(2);
  room.rectangles10[0].texture = 1;
  room.rectangles10[1].texture = 2;
  room.rectangles10[2].texture = 0x8001;  // flag bits above the index
  room.triangles8[0].texture = 5;
  room.triangles8[1].texture = 0;
  const FaceTextureCount c = CountMissingFaceTextures(s.level, 1);
  EXPECT_EQ(c.faces, 5);
  EXPECT_EQ(c.missing, 2);
  EXPECT_EQ(MissingTexturesNote(s.level, 1),
            "Room 1: 2 of 5 faces name object textures this level does not hold (2 kept; the "
            "rest were cut from the file), so they cannot be drawn textured.");
  // Room 0 and room 9, which lies past the fixture's rooms, both give an empty note.
  EXPECT_EQ(MissingTexturesNote(s.level, 0), "");
  EXPECT_EQ(MissingTexturesNote(s.level, 9), "");
}

}  // namespace
