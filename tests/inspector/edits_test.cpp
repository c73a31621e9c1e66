/*
 * Checks the step edits of the inspector against a small level built in memory for each game
 * version. The edits cover item moves, ids, rooms, rotation, OCB and copies, static mesh edits,
 * room flags, the weather word and the fifth-game room lines. Each command returns a Change whose
 * applied, modified, refresh, page and index fields are read here. Each recorded change must undo
 * to the exact bytes held before and redo to the exact bytes held after. Commands aimed at a
 * missing level, room, item or static must return applied false and leave the history empty.
 */
#include "inspector/edits.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/inspector/edit_fixture.h"

using namespace ruvik;
using edit_test::kAiObjects;
using edit_test::kItems;
using edit_test::MakeLevel;
using edit_test::SameBytes;

namespace {

using Lines = std::vector<std::string>;

// Every record an edit may touch, as bytes, to see that nothing else moved.
std::string Fingerprint(const Ttrlevel& l) {
  std::string f;
  auto add = [&](const void* p, size_t n) { f.append(static_cast<const char*>(p), n); };
  // Each vector is written as its size followed by its raw records, so appending or removing a
  // record changes the string even when the remaining bytes agree.
  auto addVector = [&](const auto& v) {
    const size_t n = v.size();
    add(&n, sizeof n);
    if (n) add(v.data(), n * sizeof(v[0]));
  };
  add(&l.numItems, sizeof l.numItems);
  addVector(l.items1);
  addVector(l.items2);
  addVector(l.aiObjects);
  // The header bytes are included because the weather word lives there.
  add(l.trcHeader, sizeof l.trcHeader);
  for (const troom& r : l.rooms) {
    add(&r.numStatics, sizeof r.numStatics);
    addVector(r.statics18);
    addVector(r.statics20);
    add(&r.flags, sizeof r.flags);
    // Each of the kTrcRoomLines fields is read through ReadTrcRoomField, so edits on that page
    // show in the fingerprint too.
    for (int line = 0; line < kTrcRoomLines; ++line) {
      const uint32_t v = ReadTrcRoomField(r, line);
      add(&v, sizeof v);
    }
  }
  return f;
}

// Reads the OCB from intensity2 as a low byte then a high byte; bytes 0x34, 0x12 give 0x1234.
uint16_t Ocb(const Item2& b) {
  return static_cast<uint16_t>(b.intensity2[0] | b.intensity2[1] << 8);
}

// Runs the item cases on the in-memory level of each version given as the parameter; SetUp builds
// it before every test.
class ItemEdits : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override { MakeLevel(s, GetParam()); }
  Session s;
};

// One item command: what it does to item 1's two forms.
struct ItemCase {
  // Shown by SCOPED_TRACE so a failure names its case.
  const char* name;
  // Applies the command to the given item index and returns its Change.
  std::function<Change(Session&, int)> run;
  // Writes the predicted result into copies of item 1's two forms.
  std::function<void(Item1&, Item2&)> expect;
};

// The typed value is scaled, X and Z by 512 and Y by 256: 3 gives 1536 and -2 gives -512, and
// 0x00400001 times 512 is 0x80000200, which wraps to INT32_MIN + 512. Room and id keep only the
// low 16 bits, so 0x10002 gives room 2 and 0x1000C gives id 12, while id -1 stays -1. Rotate adds
// 32 to the angle's high byte, turning 0x12 into 0x32.
const ItemCase kItemCases[] = {
    {"X", [](Session& s, int i) { return ChangeItemX(s, i, 3); },
     [](Item1& a, Item2& b) { a.x = b.x = 1536; }},
    {"Y", [](Session& s, int i) { return ChangeItemY(s, i, -2); },
     [](Item1& a, Item2& b) { a.y = b.y = -512; }},
    {"ZWraps", [](Session& s, int i) { return ChangeItemZ(s, i, 0x00400001); },
     [](Item1& a, Item2& b) { a.z = b.z = INT32_MIN + 512; }},
    {"Room", [](Session& s, int i) { return ChangeItemRoom(s, i, 0x10002); },
     [](Item1& a, Item2& b) { a.room = b.room = 2; }},
    {"Id", [](Session& s, int i) { return ChangeItemId(s, i, 0x1000C); },
     [](Item1& a, Item2& b) { a.objectId = b.objectId = 12; }},
    {"IdNegative", [](Session& s, int i) { return ChangeItemId(s, i, -1); },
     [](Item1& a, Item2& b) { a.objectId = b.objectId = -1; }},
    {"Rotate", [](Session& s, int i) { return RotateItem(s, i); },
     [](Item1& a, Item2& b) { a.angle[1] = b.angle[1] = 0x12 + 32; }},
};

TEST_P(ItemEdits, EachCommandChangesBothFormsAndUndoesExactly) {
  for (const ItemCase& c : kItemCases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the level so each case starts from the fixture's records, not from the previous
    // case's redone edit.
    MakeLevel(s, GetParam());
    const std::string before = Fingerprint(s.level);
    // The copies, once changed by expect, must match the edited records byte for byte: the changed
    // fields and every other field are checked together.
    Item1 a = s.level.items1[1];
    Item2 b = s.level.items2[1];
    c.expect(a, b);
    const Change change = c.run(s, 1);
    EXPECT_TRUE(change.applied);
    EXPECT_TRUE(change.modified);
    EXPECT_EQ(change.page, EditPage::kItems);
    EXPECT_TRUE(SameBytes(s.level.items1[1], a));
    EXPECT_TRUE(SameBytes(s.level.items2[1], b));
    EXPECT_TRUE(s.history.IsModified());
    // Kept so redo can be shown to restore the very bytes of the edit.
    const std::string after = Fingerprint(s.level);

    // With only one step recorded, undoing it must also clear the modified state.
    const Change undo = UndoEdit(s);
    EXPECT_TRUE(undo.applied);
    EXPECT_EQ(undo.item, 1);
    EXPECT_EQ(Fingerprint(s.level), before);
    EXPECT_FALSE(s.history.IsModified());
    RedoEdit(s);
    EXPECT_EQ(Fingerprint(s.level), after);
  }
}

TEST_P(ItemEdits, CommandsWithoutAnItemChangeNothing) {
  // PlacedItemCount counts the item records, so this is the first index past them: an AI object in
  // TR4/TRC and no target at all in the earlier games.
  const int aiObject = PlacedItemCount(s.level);  // first AI object (TR4/TRC), or beyond
  const std::string before = Fingerprint(s.level);
  // Minus one, the first AI object, one past the last combined index, and a far index; none is an
  // item these commands accept.
  for (int i : {-1, aiObject, aiObject + kAiObjects, 1 << 20}) {
    SCOPED_TRACE(i);
    for (const ItemCase& c : kItemCases) EXPECT_FALSE(c.run(s, i).applied) << c.name;
    EXPECT_FALSE(ChangeItemOcb(s, i, 5).applied);
    EXPECT_FALSE(DuplicateItem(s, i).applied);
    // Recording accepts any existing combined index, so only the AI object in TR4/TRC applies; the
    // snapshot equals the current state, so the history still stays empty.
    EXPECT_EQ(RecordItemChange(s, SnapshotItem(s.level, i)).applied,
              i == aiObject && GetParam() > kTR3);
  }
  EXPECT_EQ(Fingerprint(s.level), before);
  EXPECT_EQ(s.history.Size(), 0u);
  EXPECT_FALSE(s.history.IsModified());
}

TEST_P(ItemEdits, CommandsWithoutALevelChangeNothing) {
  // A Session never given a level must refuse every command.
  Session empty;
  for (const ItemCase& c : kItemCases) EXPECT_FALSE(c.run(empty, 0).applied) << c.name;
  EXPECT_FALSE(DuplicateItem(empty, 0).applied);
  EXPECT_FALSE(ChangeItemOcb(empty, 0, 1).applied);
}

TEST_P(ItemEdits, EightRotationsReturnToTheStartAngle) {
  // Low bytes differ between the forms; only the high byte turns.
  s.level.items2[0].angle[0] = 0x99;
  Item1 a = s.level.items1[0];
  Item2 b = s.level.items2[0];
  // The high byte turns from 0x12 to 0x32 in both forms, while the low bytes 0x34 and 0x99 stay as
  // they were.
  RotateItem(s, 0);
  EXPECT_EQ(s.level.items1[0].angle[1], 0x32);
  EXPECT_EQ(s.level.items2[0].angle[1], 0x32);
  EXPECT_EQ(s.level.items1[0].angle[0], 0x34);
  EXPECT_EQ(s.level.items2[0].angle[0], 0x99);
  // Seven more turns make eight steps of 32, 256 in all, so the high byte wraps back to 0x12.
  for (int k = 1; k < 8; ++k) RotateItem(s, 0);
  EXPECT_TRUE(SameBytes(s.level.items1[0], a));
  EXPECT_TRUE(SameBytes(s.level.items2[0], b));
  // Eight turns are eight steps of the history, all undone to the start.
  EXPECT_EQ(s.history.Size(), 8u);
}

TEST_P(ItemEdits, ChangeIdShowsTheItemsRoomAndRenamesTheItem) {
  // Room 0 is shown, but item 3 lies in room 3 % 2 = 1 in the fixture.
  s.SelectRoom(0);
  s.SelectItem(3);
  const Change c = ChangeItemId(s, 3, 11);
  // Both bits must be set; other refresh bits may be present as well.
  EXPECT_EQ(c.refresh & (kRefreshRoomSelection | kRefreshItemList),
            kRefreshRoomSelection | kRefreshItemList);
  EXPECT_EQ(s.selectedRoom, 1);
  EXPECT_EQ(c.room, 1);
  EXPECT_EQ(s.selectedItem, -1);
  // The entry joins the catalog name of the new id, 11 (Lever), with the index as ".-3"; undo
  // restores id 13, Gun.
  EXPECT_EQ(s.itemList[3], "Lever.-3");
  EXPECT_EQ(ShowItemInfo(s.level, 3).objectId, 11);
  UndoEdit(s);
  EXPECT_EQ(s.itemList[3], "Gun.-3");
}

TEST_P(ItemEdits, ChangeRoomMovesTheItemToItsNewRoomsList) {
  // Items 1 and 3, the odd indices, are placed in room 1.
  ASSERT_EQ(s.roomItemLists[1].items, (std::vector<uint16_t>{1, 3}));
  const Change c = ChangeItemRoom(s, 1, 2);
  EXPECT_EQ(c.room, 2);
  EXPECT_TRUE(c.refresh & kRefreshItemList);
  EXPECT_EQ(s.roomItemLists[1].items, (std::vector<uint16_t>{3}));
  // Only the front is checked, since in TR4/TRC room 2 also lists the two AI objects.
  EXPECT_EQ(s.roomItemLists[2].items.front(), 1);
  UndoEdit(s);
  EXPECT_EQ(s.roomItemLists[1].items, (std::vector<uint16_t>{1, 3}));
  // Undo must restore the count field along with the vector.
  EXPECT_EQ(s.roomItemLists[1].count, 2);
}

TEST_P(ItemEdits, PositionBoxesShowTheChangedValues) {
  ChangeItemX(s, 2, 3);
  ChangeItemY(s, 2, -2);
  ChangeItemZ(s, 2, -7);
  const ItemInfo info = ShowItemInfo(s.level, 2);
  EXPECT_EQ(info.spin7, 3);
  EXPECT_EQ(info.spin4, -2);
  EXPECT_EQ(info.spin8, -7);
}

TEST_P(ItemEdits, DuplicateAppendsAWholeCopyAndSelectsIt) {
  // A changed OCB above 255 travels with the copy.
  if (GetParam() > kTR3) ChangeItemOcb(s, 2, 0x1234);
  const Item1 a = s.level.items1[2];
  const Item2 b = s.level.items2[2];
  const Change c = DuplicateItem(s, 2);
  ASSERT_TRUE(c.applied);
  // The copy goes at the end of the item records, index kItems = 4.
  EXPECT_EQ(c.item, kItems);
  EXPECT_EQ(s.level.numItems, kItems + 1);
  EXPECT_TRUE(SameBytes(s.level.items1[kItems], a));
  EXPECT_TRUE(SameBytes(s.level.items2[kItems], b));
  EXPECT_EQ(s.selectedItem, kItems);
  // Item 2 is in room 0 (2 % 2), so its copy joins that list after 0 and 2.
  EXPECT_EQ(s.roomItemLists[0].items, (std::vector<uint16_t>{0, 2, kItems}));
  const bool ai = GetParam() > kTR3;
  ASSERT_EQ(s.itemList.size(), size_t(kItems + 1 + (ai ? kAiObjects : 0)));
  if (ai) {
    // AI objects follow the items in the combined list, so one more item pushes the last AI object
    // to index kItems + kAiObjects = 6.
    EXPECT_EQ(s.itemList.back(), "Horse.-" + std::to_string(kItems + kAiObjects));
    EXPECT_EQ(Ocb(s.level.items2[kItems]), 0x1234);
  }

  UndoEdit(s);
  EXPECT_EQ(s.level.numItems, kItems);
  EXPECT_EQ(s.level.items1.size(), size_t(kItems));
  EXPECT_EQ(s.level.items2.size(), size_t(kItems));
  EXPECT_EQ(s.selectedItem, -1);  // the copy is gone (its index names an AI object now)
  EXPECT_EQ(s.itemList.size(), size_t(kItems + (ai ? kAiObjects : 0)));
  RedoEdit(s);
  EXPECT_EQ(s.level.numItems, kItems + 1);
  EXPECT_TRUE(SameBytes(s.level.items2[kItems], b));
}

// Each instance is named after its game through GameName.
INSTANTIATE_TEST_SUITE_P(Games, ItemEdits, ::testing::Values(kTR1, kTR2, kTR3, kTR4, kTRC),
                         [](const auto& p) { return std::string(GameName(p.param)); });

// TR1 to TR3 refuse the OCB and leave every byte; TR4 and TRC write it into items2 only.
TEST(ItemOcb, FourthAndFifthGameOnly) {
  for (int32_t version : {kTR1, kTR2, kTR3}) {
    Session s;
    MakeLevel(s, version);
    const std::string before = Fingerprint(s.level);
    EXPECT_FALSE(ChangeItemOcb(s, 0, 7).applied);
    EXPECT_EQ(Fingerprint(s.level), before);
  }
  for (int32_t version : {kTR4, kTRC}) {
    Session s;
    MakeLevel(s, version);
    const Item1 a = s.level.items1[1];
    // -1 is stored as 0xFFFF: the label shows it unsigned, while ShowItemInfo gives it back
    // signed.
    const Change c = ChangeItemOcb(s, 1, -1);
    EXPECT_TRUE(c.applied);
    EXPECT_EQ(c.refresh, kRefreshOcbLabel);
    EXPECT_EQ(c.label, "OCB:65535");
    EXPECT_EQ(Ocb(s.level.items2[1]), 0xFFFF);
    EXPECT_TRUE(SameBytes(s.level.items1[1], a));  // items2 only
    EXPECT_EQ(ShowItemInfo(s.level, 1).ocb, -1);
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345, which is 9029.
    EXPECT_EQ(ChangeItemOcb(s, 1, 0x12345).label, "OCB:9029");
  }
}

TEST(ItemDuplicate, AiObjectsFollowTheCopy) {
  Session s;
  MakeLevel(s, kTR4);
  // The copy of item 0 takes index 4, and the two AI objects in room 2 move from 4 and 5 to 5 and
  // 6, in the names and the room list alike.
  DuplicateItem(s, 0);
  EXPECT_EQ(s.itemList[kItems], "Guard.-4");
  EXPECT_EQ(s.itemList[kItems + 1], "Horse.-5");
  EXPECT_EQ(s.itemList[kItems + 2], "Horse.-6");
  EXPECT_EQ(s.roomItemLists[2].items, (std::vector<uint16_t>{5, 6}));
}

TEST(ItemNudge, RecordedMovesMergeAndUndoInOneStep) {
  Session s;
  MakeLevel(s, kTR4);
  const Item2 start = s.level.items2[1];
  // Each pass moves both forms by -16 itself, then records the move against the snapshot taken
  // before it; the three passes merge into one step.
  for (int k = 0; k < 3; ++k) {
    const auto before = SnapshotItem(s.level, 1);
    s.level.items1[1].x -= 16;
    s.level.items2[1].x = s.level.items1[1].x;
    const Change c = RecordItemChange(s, before);
    EXPECT_TRUE(c.applied && c.modified);
    EXPECT_EQ(c.refresh, kRefreshItemInfo | kRefreshScene);
  }
  EXPECT_EQ(s.history.Size(), 1u);
  EXPECT_EQ(s.history.UndoName(), "Move Item");
  // A Shift press that changes nothing records nothing.
  EXPECT_FALSE(RecordItemChange(s, SnapshotItem(s.level, 1)).modified);
  // One undo takes back all three merged moves.
  UndoEdit(s);
  EXPECT_TRUE(SameBytes(s.level.items2[1], start));
  EXPECT_FALSE(s.history.IsModified());
}

TEST(ItemNudge, AiObjectMoveIsRecordedUnderItsCombinedIndex) {
  Session s;
  MakeLevel(s, kTRC);
  // AI objects are addressed after the items: AI object j is combined index kItems + j, here 5.
  const int j = 1, i = kItems + j;
  const auto before = SnapshotItem(s.level, i);
  s.level.aiObjects[j].z += 16;
  const Change c = RecordItemChange(s, before);
  EXPECT_EQ(c.item, i);
  UndoEdit(s);
  // The fixture sets only x of the AI objects, so z starts at 0, and redo brings back 16.
  EXPECT_EQ(s.level.aiObjects[j].z, 0);
  EXPECT_EQ(RedoEdit(s).item, i);
  EXPECT_EQ(s.level.aiObjects[j].z, 16);
}

}  // namespace

namespace {

// Runs the static cases on each version's in-memory level; Tr1 marks the versions up to kTR1Addon,
// which keep statics18, while the others keep statics20.
class StaticEdits : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override { MakeLevel(s, GetParam()); }
  bool Tr1() const { return GetParam() <= kTR1Addon; }
  Session s;
};

// One static command: what it does to the form the level keeps.
struct StaticCase {
  const char* name;
  std::function<Change(Session&, int, int)> run;
  // Gets copies of both forms and changes only the one the version keeps, except for the id, which
  // goes into both.
  std::function<void(RoomStatic18&, RoomStatic20&, bool tr1)> expect;
};

// X and Z scale the typed value by 512 and Y by 256: -3 gives -1536, 5 gives 1280, and 0x00400000
// times 512 is 0x80000000, INT32_MIN. Rotate adds 0x2000 to the fixture's rotation of 0x100. Id
// 0x10007 keeps its low 16 bits, 7.
const StaticCase kStaticCases[] = {
    {"Id", [](Session& s, int r, int k) { return ChangeStaticId(s, r, k, 0x10007); },
     [](RoomStatic18& a, RoomStatic20& b, bool) { a.objectId = b.objectId = 7; }},
    {"X", [](Session& s, int r, int k) { return ChangeStaticX(s, r, k, -3); },
     [](RoomStatic18& a, RoomStatic20& b, bool tr1) {
       if (tr1) {
         a.x = -1536;
       } else {
         b.x = -1536;
       }
     }},
    {"Y", [](Session& s, int r, int k) { return ChangeStaticY(s, r, k, 5); },
     [](RoomStatic18& a, RoomStatic20& b, bool tr1) {
       if (tr1) {
         a.y = 1280;
       } else {
         b.y = 1280;
       }
     }},
    {"Z", [](Session& s, int r, int k) { return ChangeStaticZ(s, r, k, 0x00400000); },
     [](RoomStatic18& a, RoomStatic20& b, bool tr1) {
       if (tr1) {
         a.z = INT32_MIN;
       } else {
         b.z = INT32_MIN;
       }
     }},
    {"Rotate", [](Session& s, int r, int k) { return RotateStatic(s, r, k); },
     [](RoomStatic18& a, RoomStatic20& b, bool tr1) {
       if (tr1) {
         a.rotation = 0x2100;
       } else {
         b.rotation = 0x2100;
       }
     }},
};

TEST_P(StaticEdits, EachCommandChangesTheKeptFormAndUndoesExactly) {
  for (const StaticCase& c : kStaticCases) {
    SCOPED_TRACE(c.name);
    MakeLevel(s, GetParam());
    const std::string before = Fingerprint(s.level);
    // Static 2 is the last of room 1's three statics.
    RoomStatic18 a = s.level.rooms[1].statics18[2];
    RoomStatic20 b = s.level.rooms[1].statics20[2];
    c.expect(a, b, Tr1());
    const Change change = c.run(s, 1, 2);
    EXPECT_TRUE(change.applied && change.modified);
    // The edit asks only for the scene; the undo below also asks for the static info.
    EXPECT_EQ(change.refresh, kRefreshScene);
    EXPECT_EQ(change.page, EditPage::kStaticMeshes);
    EXPECT_TRUE(SameBytes(s.level.rooms[1].statics18[2], a));
    EXPECT_TRUE(SameBytes(s.level.rooms[1].statics20[2], b));
    const std::string after = Fingerprint(s.level);
    const Change undo = UndoEdit(s);
    // Undo names the room and the static it restored.
    EXPECT_EQ(undo.room, 1);
    EXPECT_EQ(undo.staticIndex, 2);
    EXPECT_TRUE(undo.refresh & kRefreshStaticInfo);
    EXPECT_EQ(Fingerprint(s.level), before);
    RedoEdit(s);
    EXPECT_EQ(Fingerprint(s.level), after);
  }
}

// The boxes read back the typed steps, not the scaled values: 3, -2 and 4 show as 3, -2 and 4.
TEST_P(StaticEdits, TheStaticBoxesShowTheMovedStatic) {
  ChangeStaticX(s, 0, 1, 3);
  ChangeStaticY(s, 0, 1, -2);
  ChangeStaticZ(s, 0, 1, 4);
  s.SelectRoom(0);
  StaticInfo info;
  ASSERT_TRUE(s.SelectStatic(1, info));
  EXPECT_EQ(info.x, 3);
  EXPECT_EQ(info.y, -2);
  EXPECT_EQ(info.z, 4);
}

TEST_P(StaticEdits, CommandsWithoutAStaticChangeNothing) {
  const std::string before = Fingerprint(s.level);
  // Room 0 holds 2 statics and room 1 holds 3, so (0, 2) and (1, 3) are one past the end; rooms
  // run from 0 to 2, so 3 and 65536 are out, as are negatives.
  const std::pair<int, int> targets[] = {{-1, 0}, {0, -1}, {0, 2}, {1, 3}, {3, 0}, {1 << 16, 0}};
  for (auto [r, k] : targets) {
    SCOPED_TRACE(std::to_string(r) + "," + std::to_string(k));
    for (const StaticCase& c : kStaticCases) EXPECT_FALSE(c.run(s, r, k).applied) << c.name;
    EXPECT_FALSE(DuplicateStatic(s, r, k).applied);
  }
  EXPECT_EQ(Fingerprint(s.level), before);
  EXPECT_EQ(s.history.Size(), 0u);
}

TEST_P(StaticEdits, DuplicateAppendsAWholeCopy) {
  s.SelectRoom(1);
  StaticInfo info;
  ASSERT_TRUE(s.SelectStatic(1, info));
  // The selected static is moved first, so the copy must carry the new x of 9.
  ChangeStaticX(s, 1, 1, 9);
  const RoomStatic18 a = s.level.rooms[1].statics18[1];
  const RoomStatic20 b = s.level.rooms[1].statics20[1];
  const Change c = DuplicateStatic(s, 1, 1);
  ASSERT_TRUE(c.applied);
  EXPECT_EQ(c.refresh, kRefreshStaticList | kRefreshScene);
  // Room 1 held 3 statics, so the copy is index 3.
  EXPECT_EQ(c.staticIndex, 3);
  const troom& room = s.level.rooms[1];
  ASSERT_EQ(room.numStatics, 4);
  ASSERT_EQ(room.statics18.size(), 4u);
  ASSERT_EQ(room.statics20.size(), 4u);
  // Both forms are filled, whichever the level keeps and saves.
  EXPECT_TRUE(SameBytes(room.statics18[3], a));
  EXPECT_TRUE(SameBytes(room.statics20[3], b));
  // The selection is dropped after the copy is made.
  EXPECT_EQ(s.selectedStatic, -1);
  StaticInfo copy;
  ASSERT_TRUE(ShowStaticInfo(room, 3, copy, Tr1()));
  EXPECT_EQ(copy.x, 9);
  // 21 is the id 20 + 1 that the fixture gave static 1.
  EXPECT_EQ(copy.objectId, 21);

  UndoEdit(s);
  EXPECT_EQ(room.numStatics, 3);
  EXPECT_EQ(room.statics18.size(), 3u);
  EXPECT_EQ(room.statics20.size(), 3u);
}

TEST_P(StaticEdits, DuplicateStopsAtFiftyStaticsWithAMessage) {
  // Room 0 starts with 2 statics, so kMaxRoomStatics - 2 copies fill it to the limit.
  for (int k = 2; k < kMaxRoomStatics; ++k) ASSERT_TRUE(DuplicateStatic(s, 0, 0).applied);
  ASSERT_EQ(s.level.rooms[0].numStatics, kMaxRoomStatics);
  const std::string before = Fingerprint(s.level);
  const size_t edits = s.history.Size();
  // One copy more must be refused with the count in the message, leaving the bytes and the history
  // as they were.
  const Change c = DuplicateStatic(s, 0, 0);
  EXPECT_FALSE(c.applied);
  EXPECT_FALSE(c.modified);
  EXPECT_EQ(c.message,
            "This room already holds 50 static meshes; a room holds at most 50: no copy was made.");
  EXPECT_EQ(Fingerprint(s.level), before);
  EXPECT_EQ(s.history.Size(), edits);
}

INSTANTIATE_TEST_SUITE_P(Games, StaticEdits, ::testing::Values(kTR1, kTR1Addon, kTR2, kTR4, kTRC),
                         [](const auto& p) {
                           return std::string(GameName(p.param)) + std::to_string(p.param);
                         });

// ---- room flags, weather, hidden page ----

struct FlagCase {
  uint8_t bit;
  bool on;
  uint16_t expected;  // from 0x0049
};

class RoomFlagEdits : public ::testing::TestWithParam<FlagCase> {};

TEST_P(RoomFlagEdits, OneBitOfTheLowByteChanges) {
  Session s;
  MakeLevel(s, kTR4);
  const FlagCase f = GetParam();
  // A high byte of 0xA5 is set and must survive; only the low byte takes the expected value.
  s.level.rooms[2].flags = 0xA549;
  const Change c = SetRoomFlag(s, 2, f.bit, f.on);
  EXPECT_TRUE(c.applied);
  EXPECT_EQ(s.level.rooms[2].flags, 0xA500 | f.expected);
  // Modified only when the bit really changes, that is when the low byte leaves 0x49.
  EXPECT_EQ(c.modified, f.expected != 0x49);
  EXPECT_EQ(c.refresh, kRefreshRoomInfo);
  // The neighbouring room keeps the fixture's 0x0049.
  EXPECT_EQ(s.level.rooms[1].flags, 0x0049);
}

// From 0x49, clearing water gives 0x48, clearing sky 0x41, setting outdoor 0x69 and quicksand
// 0xC9, so the bits are 0x01, 0x08, 0x20 and 0x80; the other four cases write the bit's current
// state.
INSTANTIATE_TEST_SUITE_P(Bits, RoomFlagEdits,
                         ::testing::Values(FlagCase{kRoomFlagWater, false, 0x48},
                                           FlagCase{kRoomFlagWater, true, 0x49},
                                           FlagCase{kRoomFlagSky, false, 0x41},
                                           FlagCase{kRoomFlagSky, true, 0x49},
                                           FlagCase{kRoomFlagOutdoor, true, 0x69},
                                           FlagCase{kRoomFlagOutdoor, false, 0x49},
                                           FlagCase{kRoomFlagQuicksand, true, 0xC9},
                                           FlagCase{kRoomFlagQuicksand, false, 0x49}));

TEST(RoomFlags, WritingBackTheShownValueRecordsNothing) {
  // The room selection sets the check boxes, whose handlers write back.
  Session s;
  MakeLevel(s, kTR2);
  for (uint8_t bit : {kRoomFlagWater, kRoomFlagSky, kRoomFlagOutdoor, kRoomFlagQuicksand}) {
    // Each bit is written back as it already stands.
    const bool on = s.level.rooms[0].flags & bit;
    EXPECT_FALSE(SetRoomFlag(s, 0, bit, on).modified);
  }
  EXPECT_EQ(s.history.Size(), 0u);
  EXPECT_FALSE(s.history.IsModified());
  // Room -1 and room kRooms (3) are out of range, and a closed session refuses as well.
  EXPECT_FALSE(SetRoomFlag(s, -1, kRoomFlagWater, true).applied);
  EXPECT_FALSE(SetRoomFlag(s, edit_test::kRooms, kRoomFlagWater, true).applied);
  Session closed;
  EXPECT_FALSE(SetRoomFlag(closed, 0, kRoomFlagSky, true).applied);

  SetRoomFlag(s, 1, kRoomFlagWater, false);
  const Change undo = UndoEdit(s);
  EXPECT_EQ(undo.room, 1);
  // Undo also asks for the flag check boxes to be set again.
  EXPECT_EQ(undo.refresh, kRefreshRoomFlags | kRefreshRoomInfo);
  EXPECT_EQ(s.level.rooms[1].flags, 0x0049);
}

TEST(Weather, WordOfTheFifthGameHeader) {
  {
    Session s;
    MakeLevel(s, kTRC);
    // The weather is the little-endian word in trcHeader bytes 2 and 3; bytes 0 and 4 around it
    // must keep 0x77 and 0x88.
    s.level.trcHeader[0] = 0x77;
    s.level.trcHeader[4] = 0x88;
    EXPECT_TRUE(SetWeather(s, 2).modified);
    EXPECT_EQ(Weather(s.level), 2);
    EXPECT_EQ(s.level.trcHeader[2], 2);
    EXPECT_EQ(s.level.trcHeader[3], 0);
    EXPECT_EQ(s.level.trcHeader[0], 0x77);
    EXPECT_EQ(s.level.trcHeader[4], 0x88);
    // Writing the value already held records nothing.
    EXPECT_FALSE(SetWeather(s, 2).modified);
    SetWeather(s, 1);
    // Undoing the change to 1 brings back 2 and asks for the weather refresh.
    EXPECT_EQ(UndoEdit(s).refresh, kRefreshWeather);
    EXPECT_EQ(Weather(s.level), 2);
  }
  Session closed;
  EXPECT_FALSE(SetWeather(closed, 1).applied);
}

// Thirteen lines label the fifth-game room fields Unknown1 to Unknown15, skipping 5 and 8, each
// shown as a signed 32-bit value.
TEST(TrcRoomPage, ThirteenSignedLines) {
  Session s;
  MakeLevel(s, kTRC);
  troom& r = s.level.rooms[1];
  r.reverbWater[0] = 1, r.reverbWater[1] = 2, r.reverbWater[2] = 3, r.reverbWater[3] = 4;
  r.filler2 = 5, r.nullRoomMarker = 6, r.separator2 = 7, r.roomYTop = 8, r.roomYBottom = 9;
  r.layerOffset = 10, r.verticesOffset = 11, r.polyOffset = 12, r.polyOffset2 = 13;
  r.vertexDataSize = 0x80000000u;
  // Unknown1 is roomY of room 1, -100 - 1. Unknown2 joins the reverbWater bytes 1, 2, 3, 4
  // little-endian into 0x04030201 = 67305985. Unknown3 is filler1 0xFFFFFFFE read as -2, and
  // Unknown15 is 0x80000000 read as INT32_MIN.
  EXPECT_EQ(TrcRoomLines(r),
            (Lines{"Unknown1: -101", "Unknown2: 67305985", "Unknown3: -2", "Unknown4: 5",
                   "Unknown6: 6", "Unknown7: 7", "Unknown9: 8", "Unknown10: 9", "Unknown11: 10",
                   "Unknown12: 11", "Unknown13: 12", "Unknown14: 13", "Unknown15: -2147483648"}));
  EXPECT_EQ(TrcRoomLineValue(s.level, 1, 2), -2);
  EXPECT_EQ(TrcRoomLineValue(s.level, 1, 12), INT32_MIN);
  EXPECT_FALSE(TrcRoomLineValue(s.level, 1, 13));
  EXPECT_FALSE(TrcRoomLineValue(s.level, 1, -1));
  EXPECT_FALSE(TrcRoomLineValue(s.level, 3, 0));
}

TEST(TrcRoomPage, EditWritesTheLinesField) {
  Session s;
  MakeLevel(s, kTRC);
  for (int line = 0; line < kTrcRoomLines; ++line) {
    SCOPED_TRACE(line);
    const std::string before = Fingerprint(s.level);
    // Each line gets its own value, -1000 - line, so a write that lands in the wrong field shows.
    const Change c = SetTrcRoomField(s, 2, line, -1000 - line);
    EXPECT_TRUE(c.modified);
    EXPECT_EQ(c.refresh, kRefreshTrcRoomLines);
    EXPECT_EQ(TrcRoomLineValue(s.level, 2, line), -1000 - line);
    const std::string shown = TrcRoomLines(s.level.rooms[2])[line];
    // The shown text after the label's space must be the new value.
    EXPECT_EQ(shown.substr(shown.find(' ') + 1), std::to_string(-1000 - line));
    UndoEdit(s);
    EXPECT_EQ(Fingerprint(s.level), before);
    // Redo leaves each line's edit in place before the next line's before-fingerprint is taken.
    RedoEdit(s);
  }
  const std::string before = Fingerprint(s.level);
  EXPECT_FALSE(SetTrcRoomField(s, 2, -1, 5).applied);
  EXPECT_FALSE(SetTrcRoomField(s, 2, kTrcRoomLines, 5).applied);
  EXPECT_FALSE(SetTrcRoomField(s, -1, 0, 5).applied);
  EXPECT_EQ(Fingerprint(s.level), before);
}

}  // namespace

namespace {

TEST(ItemDuplicate, StopsWhereTheCombinedIndexEnds) {
  Session s;
  MakeLevel(s, kTR4);
  // Items plus the two AI objects come to kMaxCombinedItems - 1, one slot short of the limit.
  s.level.SetItemCount(kMaxCombinedItems - kAiObjects - 1);
  ASSERT_TRUE(DuplicateItem(s, 0).applied);
  ASSERT_EQ(CombinedItemCount(s.level), kMaxCombinedItems);
  // The last AI object now sits at combined index 65535, the last one the combined index reaches.
  EXPECT_EQ(s.itemList.back(), "Horse.-65535");
  const Change c = DuplicateItem(s, 0);
  EXPECT_FALSE(c.applied);
  EXPECT_EQ(c.message, "The level already holds as many items as it can: no copy was made.");
  EXPECT_EQ(CombinedItemCount(s.level), kMaxCombinedItems);
}

}  // namespace
