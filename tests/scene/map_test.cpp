// The sector map, the sector of a picked face, the click handlers, centring
// and the nudge keys.
#include <gtest/gtest.h>

#include <climits>

#include "scene/navigation.h"
#include "scene/scene.h"
#include "scene/sector_map.h"
#include "tests/scene/scene_fixture.h"

using namespace ruvik;
using namespace scenetest;

namespace {

// QRgb values are read back from the map with alpha first. Grid lines and room-below sectors are
// black, plain sectors grey and the selection frame yellow.
constexpr QRgb kCyan = 0xFF00FFFF, kGrey = 0xFF808080, kBlack = 0xFF000000, kMagenta = 0xFFFF00FF,
               kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kYellow = 0xFFFFFF00;

// Gives sector (column, row) of room 0 a floor data group with these flags.
void SetGroup(Session& s, int column, int row, tfloordata_group g) {
  troom& room = s.level.rooms[0];
  FloorData& fd = s.floorData;
  // Entry 0 is a placeholder, so the first real group lands at position 1 and index 8 rather than
  // 0.
  if (fd.floorDataEntries.empty()) fd.floorDataEntries.push_back(tfloordata_group{});
  fd.floorDataEntries.push_back(g);
  // The index is four times the entry count after the push: the first group gets 2 * 4 = 8, the
  // next 12.
  const uint16_t index = uint16_t(fd.floorDataEntries.size() * 4);
  // entryOfFloorIndex is grown to cover the new index, then maps it back to the group's position.
  if (fd.entryOfFloorIndex.size() <= index) fd.entryOfFloorIndex.resize(index + 1);
  fd.entryOfFloorIndex[index] = uint16_t(fd.floorDataEntries.size() - 1);
  // Sectors are stored column by column: sector (column, row) sits at (column - 1) * numZSectors +
  // (row - 1).
  room.sectors[size_t(column - 1) * room.numZSectors + size_t(row - 1)].floorDataIndex = index;
}

// A one-pixel outer line comes first, then each cell is 11 pixels plus one grid line, and +5
// reaches the cell's middle. Rows count up from the bottom, so for numZ 3, column 4 and row 1 this
// reads pixel (42, 30).
QRgb Cell(const QImage& map, int numZ, int column, int row) {
  return map.pixel(1 + 12 * (column - 1) + 5, 1 + 12 * (numZ - row) + 5);
}

// The image measures 1 + 12 per sector each way, here 13 by 13, with the outer grid lines black
// and the inside grey.
TEST(SectorMap, OneByOneRoomIsOneGreyCellOf13Pixels) {
  Session s;
  AddRoom(s.level, 1, 1);
  OpenSession(s);
  const QImage map = DrawSectorMap(s, 0);
  ASSERT_EQ(map.size(), QSize(13, 13));
  EXPECT_EQ(map.format(), QImage::Format_RGB888);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) {
      const bool grid = x == 0 || y == 0 || x == 12 || y == 12;
      EXPECT_EQ(map.pixel(x, y), grid ? kBlack : kGrey) << x << "," << y;
    }
}

// 4 columns by 3 rows give 1 + 12 * 4 = 49 by 1 + 12 * 3 = 37 pixels. Each sector meets one or
// more rules, and its expected colour shows which rule was applied last.
TEST(SectorMap, RulesApplyInOrderLaterOnesWinning) {
  Session s;
  AddRoom(s.level, 4, 3);
  troom& room = s.level.rooms[0];
  // Same column-major layout as SetGroup, with numZSectors 3.
  auto sector = [&](int c, int r) -> Sector& {
    return room.sectors[size_t(c - 1) * 3 + size_t(r - 1)];
  };
  sector(2, 2).floor = -127;   // a wall ...
  sector(3, 2).roomBelow = 4;  // a room below
  sector(1, 2).roomBelow = 4;  // a border with a room below
  OpenSession(s);
  SetGroup(s, 2, 2, tfloordata_group{0, 0, 0, 1, 0, 0, {}});  // ... with a trigger
  SetGroup(s, 4, 1, tfloordata_group{0, 0, 0, 1, 1, 0, {}});  // trigger and death
  SetGroup(s, 4, 3, tfloordata_group{0, 0, 0, 1, 1, 1, {}});  // and unknown
  const QImage map = DrawSectorMap(s, 0);
  ASSERT_EQ(map.size(), QSize(49, 37));
  EXPECT_EQ(Cell(map, 3, 2, 2), kMagenta);  // the floor data rules come last
  EXPECT_EQ(Cell(map, 3, 3, 2), kBlack);
  EXPECT_EQ(Cell(map, 3, 1, 2), kBlack);  // room below after the border
  EXPECT_EQ(Cell(map, 3, 4, 1), kRed);
  EXPECT_EQ(Cell(map, 3, 4, 3), kGreen);
  EXPECT_EQ(Cell(map, 3, 1, 1), kGrey);
  EXPECT_EQ(Cell(map, 3, 4, 2), kGrey);
  // Row 1 is the bottom line of cells.
  EXPECT_EQ(map.pixel(1 + 36, 1 + 24), kRed);
}

// Sector (2, 2) gets a trigger list naming room 9, 7 or 5 in turn. Room 9, through the only
// portal, gives black; room 7, above border sector (1, 1), gives grey; room 5 matches neither and
// gives cyan.
TEST(SectorMap, PortalRuleUsesTheRoomsAboveTheBorder) {
  Session s;
  AddRoom(s.level, 3, 3);
  troom& room = s.level.rooms[0];
  room.sectors[0].roomAbove = 7;  // border sector (1, 1): room 7 is above
  room.SetPortalCount(1);
  room.portals[0].adjoiningRoom = 9;
  OpenSession(s);
  static const ttrigger_list toNine[1] = {ttrigger_list{1, 0, 9, {}}};
  static const ttrigger_list toSeven[1] = {ttrigger_list{1, 0, 7, {}}};
  static const ttrigger_list toFive[1] = {ttrigger_list{1, 0, 5, {}}};
  SetGroup(s, 2, 2, tfloordata_group{0, 1, 1, 0, 0, 0, toNine});
  const QImage black = DrawSectorMap(s, 0);
  EXPECT_EQ(Cell(black, 3, 2, 2), kBlack);  // the portal's room
  // The floor data is cleared between cases, so SetGroup starts again with its placeholder and
  // gives each new group index 8.
  s.floorData = FloorData{};
  SetGroup(s, 2, 2, tfloordata_group{0, 1, 1, 0, 0, 0, toSeven});
  EXPECT_EQ(Cell(DrawSectorMap(s, 0), 3, 2, 2), kGrey);  // a room above the border
  s.floorData = FloorData{};
  SetGroup(s, 2, 2, tfloordata_group{0, 1, 1, 0, 0, 0, toFive});
  EXPECT_EQ(Cell(DrawSectorMap(s, 0), 3, 2, 2), kCyan);
}

// Cell (2, 1) starts at left 1 + 12 = 13. With row 1 at the bottom of two rows, its top is 1 + 12
// = 13. The frame covers the grid lines around the cell, from left - 1 to left + 11, plus the
// cell's own top row and right column, so those two sides are two pixels thick.
TEST(SectorMap, SelectedSectorHasATwoPixelYellowFrame) {
  Session s;
  AddRoom(s.level, 3, 2);
  OpenSession(s);
  s.selectedColumn = 2;
  s.selectedRow = 1;
  const QImage map = DrawSectorMap(s, 0);
  const int left = 13, top = 13;  // cell (2, 1) of a room 2 rows deep
  for (int i = -1; i <= 11; ++i) {
    EXPECT_EQ(map.pixel(left + i, top - 1), kYellow) << i;  // grid line above
    EXPECT_EQ(map.pixel(left + i, top + 11), kYellow) << i;
    EXPECT_EQ(map.pixel(left - 1, top + i), kYellow) << i;
    EXPECT_EQ(map.pixel(left + 11, top + i), kYellow) << i;
  }
  for (int i = 0; i <= 10; ++i) {
    EXPECT_EQ(map.pixel(left + i, top), kYellow) << i;  // the square's own edge
    EXPECT_EQ(map.pixel(left + 10, top + i), kYellow) << i;
  }
  EXPECT_EQ(map.pixel(left + 5, top + 5), kGrey);  // a border cell inside
  // Just inside the neighbouring cell (3, 1), past the frame, the pixel stays grey.
  EXPECT_EQ(map.pixel(left + 1 + 12, top + 1), kGrey);
}

// Before OpenSession the map is null even though the level has a room. Afterwards, room indices -1
// and 1 lie outside the single room.
TEST(SectorMap, NothingWithoutAnOpenLevelOrARoom) {
  Session s;
  AddRoom(s.level, 2, 2);
  EXPECT_TRUE(DrawSectorMap(s, 0).isNull());  // no room list yet
  OpenSession(s);
  EXPECT_TRUE(DrawSectorMap(s, -1).isNull());
  EXPECT_TRUE(DrawSectorMap(s, 1).isNull());
}

TEST(SectorMap, ARoomTooLargeForAPictureDrawsNothing) {
  // Sector counts of a damaged room: no picture can be that large.
  Session s;
  AddRoom(s.level, 1, 1);
  OpenSession(s);
  // Neither too large to allocate nor asked for at all (a sanitizer build
  // stops on an allocation of that size).
  for (auto [x, z] : {std::pair{65535, 65535}, {2000, 1}, {1, 2000}}) {
    // The sector counts go into 16-bit fields. Even 2000 by 1 would be 1 + 12 * 2000 = 24001
    // pixels wide.
    s.level.rooms[0].numXSectors = uint16_t(x);
    s.level.rooms[0].numZSectors = uint16_t(z);
    EXPECT_TRUE(DrawSectorMap(s, 0).isNull()) << x << " x " << z;
  }
  // 64 by 64 sectors make a 769 by 769 picture, which is still produced.
  s.level.rooms[0].numXSectors = 64;  // larger than game rooms, still drawn
  s.level.rooms[0].numZSectors = 64;
  EXPECT_FALSE(DrawSectorMap(s, 0).isNull());
}

// Builds a copy of a 4 by 4 room whose rectangle 0 uses vertices 0 to 3 and triangle 0 uses
// vertices 0 to 2 of the given list, so one list serves both face kinds.
troom FaceRoom(std::vector<RoomVertex8> vertices) {
  Ttrlevel level;
  AddRoom(level, 4, 4);
  troom room = level.rooms[0];
  room.SetVertexCount(uint16_t(vertices.size()));
  room.vertices8 = vertices;
  room.rectangles10[0] = {{0, 1, 2, 3}, 0};
  room.triangles8[0] = {{0, 1, 2}, 0};
  return room;
}

// Floor faces map by position in 1024-unit sectors: a rectangle spanning x 1024 to 2048 and z 0 to
// 1024 is column 2, row 1. A wall on a sector boundary goes to the sector on one side by its
// winding. The two windings of the x = 2048 wall give columns 2 and 3, and those of the z = 1024
// wall give rows 2 and 1.
TEST(FaceToSector, FloorFacesAndBothWindingsOfAWall) {
  struct Case {
    std::vector<RoomVertex8> v;
    int kind;
    SectorCell cell;
  };
  const Case cases[] = {
      {{{1024, 0, 0, 0}, {2048, 0, 0, 0}, {2048, 0, 1024, 0}, {1024, 0, 1024, 0}},
       kPickRoomRectangle,
       {2, 1}},
      {{{1024, 0, 1024, 0}, {2048, 0, 1024, 0}, {2048, 0, 2048, 0}, {0, 0, 0, 0}},
       kPickRoomTriangle,
       {2, 2}},
      // A wall at x = 2048 from z 0 to 1024: its centre moves to 2047 or 2049.
      {{{2048, 0, 0, 0}, {2048, 0, 1024, 0}, {2048, -1024, 1024, 0}, {2048, -1024, 0, 0}},
       kPickRoomRectangle,
       {2, 1}},
      {{{2048, 0, 1024, 0}, {2048, 0, 0, 0}, {2048, -1024, 0, 0}, {2048, -1024, 1024, 0}},
       kPickRoomRectangle,
       {3, 1}},
      // A wall along x at z = 1024.
      {{{0, 0, 1024, 0}, {1024, 0, 1024, 0}, {1024, -1024, 1024, 0}, {0, -1024, 1024, 0}},
       kPickRoomRectangle,
       {1, 2}},
      {{{1024, 0, 1024, 0}, {0, 0, 1024, 0}, {0, -1024, 1024, 0}, {1024, -1024, 1024, 0}},
       kPickRoomRectangle,
       {1, 1}},
  };
  for (const Case& c : cases) {
    const troom room = FaceRoom(c.v);
    EXPECT_EQ(FaceToSector(room, c.kind, 1), c.cell) << c.v[0].x << "," << c.v[0].z;
  }
  // Only room faces resolve to a sector, and face numbers count from 1. Face 0 and face 2 (past
  // the single rectangle) give the empty cell, as does an item pick.
  const troom room = FaceRoom(cases[0].v);
  EXPECT_EQ(FaceToSector(room, kPickItem, 1), (SectorCell{}));
  EXPECT_EQ(FaceToSector(room, kPickRoomRectangle, 2), (SectorCell{}));
  EXPECT_EQ(FaceToSector(room, kPickRoomRectangle, 0), (SectorCell{}));
}

// A 3 by 2 room whose vertices 0 to 3 lie on the floor square x 1024 to 2048, z 0 to 1024, where
// rectangle 1 is expected to fall in sector (2, 1). It also holds two named items and two statics,
// the second with object id 12.
struct ClickSession {
  Session s;
  ClickSession() {
    AddRoom(s.level, 3, 2);
    s.level.rooms[0].vertices8[1] = {2048, 0, 0, 0};
    s.level.rooms[0].vertices8[2] = {2048, 0, 1024, 0};
    s.level.rooms[0].vertices8[0] = {1024, 0, 0, 0};
    s.level.rooms[0].vertices8[3] = {1024, 0, 1024, 0};
    s.level.numItems = 2;
    s.level.items1.resize(2);
    s.level.items2.resize(2);
    s.level.rooms[0].SetStaticCount(2);
    s.level.rooms[0].statics20[1].objectId = 12;
    s.level.LevelVersion = kTR2;
    OpenSession(s);
    s.itemList = {"Lara.-0", "Small medipack.-1"};
  }
};

// Rectangle pick 1 selects its sector, reports the map as changed and opens a non-empty floor data
// page.
TEST(PanelClick, RoomFaceSelectsItsSectorAndShowsItsFloorData) {
  ClickSession c;
  const ClickOutcome out =
      c.s.level.numRooms ? PanelClick(c.s, PickName{kPickRoomRectangle, 1}) : ClickOutcome{};
  EXPECT_TRUE(out.handled);
  EXPECT_TRUE(out.mapChanged);
  EXPECT_EQ(out.sector, (SectorCell{2, 1}));
  EXPECT_EQ(c.s.selectedColumn, 2);
  EXPECT_EQ(c.s.selectedRow, 1);
  EXPECT_EQ(out.status, "Column:2 Row:1");
  EXPECT_EQ(out.page, ScenePage::FloorData);
  EXPECT_FALSE(out.floorData.raw.empty() && out.floorData.details.empty());
}

// Items are picked by their combined index, while statics are numbered from 1: static pick 2
// selects static 1, whose object id 12 comes back in the outcome. The item's status line is its
// list name in capitals.
TEST(PanelClick, ItemAndStaticSelectTheirLines) {
  ClickSession c;
  ClickOutcome out = PanelClick(c.s, PickName{kPickItem, 1});
  EXPECT_EQ(out.item, 1);
  EXPECT_EQ(c.s.selectedItem, 1);
  EXPECT_EQ(out.status, "SMALL MEDIPACK.-1");
  EXPECT_EQ(out.page, ScenePage::Items);
  out = PanelClick(c.s, PickName{kPickStatic, 2});
  EXPECT_EQ(out.status, "STATIC MESH #2");
  EXPECT_EQ(out.staticMesh, 1);
  EXPECT_EQ(c.s.selectedStatic, 1);
  EXPECT_EQ(out.staticInfo.objectId, 12);
  EXPECT_EQ(out.page, ScenePage::StaticMeshes);
  // Pick kinds 0, 4, 6 and 255 are not handled and open no page.
  for (uint8_t kind : {0, 4, 6, 255}) {
    const ClickOutcome none = PanelClick(c.s, PickName{kind, 1});
    EXPECT_FALSE(none.handled) << int(kind);
    EXPECT_EQ(none.page, ScenePage::None);
  }
}

// The expected cells follow column = x / 12 + 1 and row = (25 - y) / 12 + 1 in integer division,
// so y 13 and y 12 both give row 2 and x 12 gives column 2. Results outside columns 1 to 3 and
// rows 1 to 2, and pixels off the image, are ignored.
TEST(MapClick, RowsFromTheBottomColumnsFromTheLeft) {
  struct Case {
    int x, y;
    SectorCell cell;  // (-1, -1): ignored
  };
  // A room of 3 columns and 2 rows: the map is 37 x 25 pixels.
  const Case cases[] = {
      {0, 24, {1, 1}},   {5, 20, {1, 1}},   {13, 12, {2, 2}},
      {5, 13, {1, 2}},    // the top pixel row of a row-1 cell selects the cell above
      {5, 12, {1, 2}},    // and so does the grid line above it
      {12, 20, {2, 1}},   // a vertical grid line selects the cell to its right
      {36, 5, {-1, -1}},  // the right border line is column 4: ignored
      {5, 0, {-1, -1}},   // the top border line is row 3: ignored
      {-1, 5, {-1, -1}}, {5, 25, {-1, -1}},
  };
  // A fresh session is built per case, so an ignored click can be seen leaving selectedColumn at
  // its initial -1.
  for (const Case& k : cases) {
    ClickSession c;
    const ClickOutcome out = MapClick(c.s, k.x, k.y, 25);
    EXPECT_EQ(out.sector, k.cell) << k.x << "," << k.y;
    EXPECT_EQ(out.handled, k.cell.column > 0);
    if (out.handled) {
      EXPECT_EQ(c.s.selectedColumn, k.cell.column);
      EXPECT_EQ(out.status,
                "Column:" + std::to_string(k.cell.column) + " Row:" + std::to_string(k.cell.row));
    } else {
      EXPECT_EQ(c.s.selectedColumn, -1);
    }
  }
}

// A 4 by 6 sector room is expected to centre on a box 4 wide in x (-2 to 2), 6 deep in z (3 to 9)
// and 2 high. FitView then puts the camera at x 0, z 14 and resets the rotation that was set to 33
// beforehand.
TEST(Centre, FourBySixRoomBox) {
  Ttrlevel level;
  AddRoom(level, 4, 6, 1024, 2048, -2048, 0);
  const RoomFrame f = ComputeRoomFrame(level.rooms[0]);
  TGLViewport viewport;
  TGLCamera camera;
  viewport.SetCamera(&camera);
  viewport.rotationY = 33;
  CenterCameraBox(viewport, f);
  EXPECT_DOUBLE_EQ(viewport.boxMin[0], -2);
  EXPECT_DOUBLE_EQ(viewport.boxMax[0], 2);
  EXPECT_DOUBLE_EQ(viewport.boxMin[2], 3);
  EXPECT_DOUBLE_EQ(viewport.boxMax[2], 9);
  EXPECT_DOUBLE_EQ(viewport.boxMin[1], -1);
  EXPECT_DOUBLE_EQ(viewport.boxMax[1], 1);
  // FitView placed the camera from the box.
  EXPECT_FLOAT_EQ(camera.X, 0);
  EXPECT_FLOAT_EQ(camera.Z, 14);
  EXPECT_EQ(viewport.rotationY, 0);
}

// A TR4 level with two items, item 1 at x 1000, z 2000, and one AI object at x 500, z 600.
// Combined index 2 addresses the AI object after the two items, and items2 is left at zero.
struct NudgeSession {
  Session s;
  NudgeSession() {
    s.level.LevelVersion = kTR4;
    AddRoom(s.level, 2, 2);
    s.level.items1.resize(2);
    s.level.items2.resize(2);
    s.level.items1[1].x = 1000, s.level.items1[1].z = 2000;
    s.level.numItems = 2;
    s.level.aiObjects.resize(1);
    s.level.aiObjects[0].x = 500, s.level.aiObjects[0].z = 600;
    s.level.numAiObjects = 1;
    OpenSession(s);
  }
};

// With Shift held, left and right move x by 16 and up and down move z by 16. Both forms of the
// item move together, and y stays put.
TEST(Nudge, ArrowKeysMoveTheSelectedItemBy16) {
  struct Case {
    int key;
    int dx, dz;
  };
  for (const Case c : {Case{kKeyLeft, -16, 0}, Case{kKeyUp, 0, 16}, Case{kKeyRight, 16, 0},
                       Case{kKeyDown, 0, -16}}) {
    NudgeSession n;
    n.s.selectedItem = 1;
    const NudgeOutcome out = NudgeSelected(n.s, c.key, true);
    EXPECT_TRUE(out.rebuild);
    EXPECT_TRUE(out.clearFocus);
    EXPECT_EQ(int32_t{n.s.level.items1[1].x}, 1000 + c.dx);
    EXPECT_EQ(int32_t{n.s.level.items1[1].z}, 2000 + c.dz);
    EXPECT_EQ(int32_t{n.s.level.items2[1].x}, 1000 + c.dx);  // items2 follows
    EXPECT_EQ(int32_t{n.s.level.items2[1].z}, 2000 + c.dz);
    EXPECT_EQ(int32_t{n.s.level.items1[1].y}, 0);
  }
}

// Y grows downwards, so Page Up subtracts 16: -512 becomes -528, and two Page Downs bring it to
// -496 without touching x or z. Without Shift nothing is rebuilt.
TEST(Nudge, PageUpAndPageDownMoveTheItemUpAndDown) {
  NudgeSession n;
  n.s.selectedItem = 1;
  n.s.level.items1[1].y = -512;
  EXPECT_TRUE(NudgeSelected(n.s, kKeyPageUp, true).rebuild);
  EXPECT_EQ(int32_t{n.s.level.items1[1].y}, -528);  // up: the Y axis points down
  EXPECT_EQ(int32_t{n.s.level.items2[1].y}, -528);
  NudgeSelected(n.s, kKeyPageDown, true);
  NudgeSelected(n.s, kKeyPageDown, true);
  EXPECT_EQ(int32_t{n.s.level.items1[1].y}, -496);
  EXPECT_EQ(int32_t{n.s.level.items1[1].x}, 1000);
  EXPECT_EQ(int32_t{n.s.level.items1[1].z}, 2000);
  n.s.selectedItem = 2;
  NudgeSelected(n.s, kKeyPageUp, true);
  EXPECT_EQ(int32_t{n.s.level.aiObjects[0].y}, -16);
  EXPECT_FALSE(NudgeSelected(n.s, kKeyPageUp, false).rebuild);
}

// Two nudges of 16 reach 1032. A single undo returns x to 1000 and items2.x to 0, its value before
// the first nudge, so consecutive nudges form one history step. Without Shift no change is
// applied.
TEST(Nudge, GoesIntoTheEditHistoryAndUndoesAsOneStep) {
  NudgeSession n;
  n.s.selectedItem = 1;
  const NudgeOutcome first = NudgeSelected(n.s, kKeyRight, true);
  EXPECT_TRUE(first.change.modified);
  EXPECT_EQ(first.change.item, 1);
  NudgeSelected(n.s, kKeyRight, true);
  EXPECT_EQ(int32_t{n.s.level.items1[1].x}, 1032);
  EXPECT_TRUE(UndoEdit(n.s).modified);
  EXPECT_EQ(int32_t{n.s.level.items1[1].x}, 1000);
  EXPECT_EQ(int32_t{n.s.level.items2[1].x}, 0);  // as it was before the first nudge
  EXPECT_FALSE(NudgeSelected(n.s, kKeyLeft, false).change.applied);
}

// Coordinates wrap: INT32_MAX - 8 plus 16 is INT32_MIN + 7, INT32_MIN + 8 minus 16 is INT32_MAX -
// 7, and the AI object's INT32_MAX plus 16 is INT32_MIN + 15.
TEST(Nudge, CoordinatesWrapInThirtyTwoBits) {
  NudgeSession n;
  n.s.level.items1[1].x = INT32_MAX - 8;
  n.s.level.items1[1].z = INT32_MIN + 8;
  n.s.level.aiObjects[0].x = INT32_MAX;
  n.s.selectedItem = 1;
  NudgeSelected(n.s, kKeyRight, true);
  NudgeSelected(n.s, kKeyDown, true);
  EXPECT_EQ(int32_t{n.s.level.items1[1].x}, INT32_MIN + 7);
  EXPECT_EQ(int32_t{n.s.level.items1[1].z}, INT32_MAX - 7);
  EXPECT_EQ(int32_t{n.s.level.items2[1].x}, INT32_MIN + 7);
  n.s.selectedItem = 2;
  NudgeSelected(n.s, kKeyRight, true);
  EXPECT_EQ(int32_t{n.s.level.aiObjects[0].x}, INT32_MIN + 15);
}

// Up moves the AI object's z from 600 to 616 and leaves the items alone. Without Shift nothing
// changes and focus is kept. Key 65 with Shift copies item 1's x of 1000 into items2 without a
// rebuild. With nothing selected (-1) nothing moves, but focus is still cleared.
TEST(Nudge, AiObjectOtherKeysNoShiftAndNoSelection) {
  NudgeSession n;
  n.s.selectedItem = 2;  // the AI object
  EXPECT_TRUE(NudgeSelected(n.s, kKeyUp, true).rebuild);
  EXPECT_EQ(int32_t{n.s.level.aiObjects[0].z}, 616);
  EXPECT_EQ(int32_t{n.s.level.aiObjects[0].x}, 500);
  EXPECT_EQ(int32_t{n.s.level.items1[1].z}, 2000);
  EXPECT_EQ(int32_t{n.s.level.items2[1].z}, 0);

  n.s.selectedItem = 1;
  const NudgeOutcome none = NudgeSelected(n.s, kKeyLeft, false);
  EXPECT_FALSE(none.rebuild);
  EXPECT_FALSE(none.clearFocus);
  EXPECT_EQ(int32_t{n.s.level.items1[1].x}, 1000);
  // Any Shift key makes the two forms of the item agree, without a rebuild.
  const NudgeOutcome other = NudgeSelected(n.s, 65, true);
  EXPECT_FALSE(other.rebuild);
  EXPECT_EQ(int32_t{n.s.level.items2[1].x}, 1000);

  n.s.selectedItem = -1;
  const NudgeOutcome nothing = NudgeSelected(n.s, kKeyLeft, true);
  EXPECT_FALSE(nothing.rebuild);
  EXPECT_TRUE(nothing.clearFocus);
  EXPECT_EQ(int32_t{n.s.level.items1[0].x}, 0);
}

}  // namespace
