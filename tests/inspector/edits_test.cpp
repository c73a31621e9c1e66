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
  auto addVector = [&](const auto& v) {
    const size_t n = v.size();
    add(&n, sizeof n);
    if (n) add(v.data(), n * sizeof(v[0]));
  };
  add(&l.numItems, sizeof l.numItems);
  addVector(l.items1);
  addVector(l.items2);
  addVector(l.aiObjects);
  add(l.trcHeader, sizeof l.trcHeader);
  for (const troom& r : l.rooms) {
    add(&r.numStatics, sizeof r.numStatics);
    addVector(r.statics18);
    addVector(r.statics20);
    add(&r.flags, sizeof r.flags);
    for (int line = 0; line < kTrcRoomLines; ++line) {
      const uint32_t v = ReadTrcRoomField(r, line);
      add(&v, sizeof v);
    }
  }
  return f;
}

uint16_t Ocb(const Item2& b) {
  return static_cast<uint16_t>(b.intensity2[0] | b.intensity2[1] << 8);
}

class ItemEdits : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override { MakeLevel(s, GetParam()); }
  Session s;
};

// One item command: what it does to item 1's two forms.
struct ItemCase {
  const char* name;
  std::function<Change(Session&, int)> run;
  std::function<void(Item1&, Item2&)> expect;
};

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
    MakeLevel(s, GetParam());
    const std::string before = Fingerprint(s.level);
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
    const std::string after = Fingerprint(s.level);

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
  const int aiObject = PlacedItemCount(s.level);  // first AI object (TR4/TRC), or beyond
  const std::string before = Fingerprint(s.level);
  for (int i : {-1, aiObject, aiObject + kAiObjects, 1 << 20}) {
    SCOPED_TRACE(i);
    for (const ItemCase& c : kItemCases) EXPECT_FALSE(c.run(s, i).applied) << c.name;
    EXPECT_FALSE(ChangeItemOcb(s, i, 5).applied);
    EXPECT_FALSE(DuplicateItem(s, i).applied);
    EXPECT_EQ(RecordItemChange(s, SnapshotItem(s.level, i)).applied,
              i == aiObject && GetParam() > kTR3);
  }
  EXPECT_EQ(Fingerprint(s.level), before);
  EXPECT_EQ(s.history.Size(), 0u);
  EXPECT_FALSE(s.history.IsModified());
}

TEST_P(ItemEdits, CommandsWithoutALevelChangeNothing) {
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
  RotateItem(s, 0);
  EXPECT_EQ(s.level.items1[0].angle[1], 0x32);
  EXPECT_EQ(s.level.items2[0].angle[1], 0x32);
  EXPECT_EQ(s.level.items1[0].angle[0], 0x34);
  EXPECT_EQ(s.level.items2[0].angle[0], 0x99);
  for (int k = 1; k < 8; ++k) RotateItem(s, 0);
  EXPECT_TRUE(SameBytes(s.level.items1[0], a));
  EXPECT_TRUE(SameBytes(s.level.items2[0], b));
  // Eight turns are eight steps of the history, all undone to the start.
  EXPECT_EQ(s.history.Size(), 8u);
}

TEST_P(ItemEdits, ChangeIdShowsTheItemsRoomAndRenamesTheItem) {
  s.SelectRoom(0);
  s.SelectItem(3);
  const Change c = ChangeItemId(s, 3, 11);
  EXPECT_EQ(c.refresh & (kRefreshRoomSelection | kRefreshItemList),
            kRefreshRoomSelection | kRefreshItemList);
  EXPECT_EQ(s.selectedRoom, 1);
  EXPECT_EQ(c.room, 1);
  EXPECT_EQ(s.selectedItem, -1);
  EXPECT_EQ(s.itemList[3], "Lever.-3");
  EXPECT_EQ(ShowItemInfo(s.level, 3).objectId, 11);
  UndoEdit(s);
  EXPECT_EQ(s.itemList[3], "Gun.-3");
}

TEST_P(ItemEdits, ChangeRoomMovesTheItemToItsNewRoomsList) {
  ASSERT_EQ(s.roomItemLists[1].items, (std::vector<uint16_t>{1, 3}));
  const Change c = ChangeItemRoom(s, 1, 2);
  EXPECT_EQ(c.room, 2);
  EXPECT_TRUE(c.refresh & kRefreshItemList);
  EXPECT_EQ(s.roomItemLists[1].items, (std::vector<uint16_t>{3}));
  EXPECT_EQ(s.roomItemLists[2].items.front(), 1);
  UndoEdit(s);
  EXPECT_EQ(s.roomItemLists[1].items, (std::vector<uint16_t>{1, 3}));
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
  EXPECT_EQ(c.item, kItems);
  EXPECT_EQ(s.level.numItems, kItems + 1);
  EXPECT_TRUE(SameBytes(s.level.items1[kItems], a));
  EXPECT_TRUE(SameBytes(s.level.items2[kItems], b));
  EXPECT_EQ(s.selectedItem, kItems);
  EXPECT_EQ(s.roomItemLists[0].items, (std::vector<uint16_t>{0, 2, kItems}));
  const bool ai = GetParam() > kTR3;
  ASSERT_EQ(s.itemList.size(), size_t(kItems + 1 + (ai ? kAiObjects : 0)));
  if (ai) {
    EXPECT_EQ(s.itemList.back(), "Horse.-" + std::to_string(kItems + kAiObjects));
    EXPECT_EQ(Ocb(s.level.items2[kItems]), 0x1234);
  }

  UndoEdit(s);
  EXPECT_EQ(s.level.numItems, kItems);
  EXPECT_EQ(s.level.items1.size(), size_t(kItems));
  EXPECT_EQ(s.level.items2.size(), size_t(kItems));
  EXPECT_EQ(s.selectedItem, ai ? kItems : -1);  // an AI object now, or gone
  EXPECT_EQ(s.itemList.size(), size_t(kItems + (ai ? kAiObjects : 0)));
  RedoEdit(s);
  EXPECT_EQ(s.level.numItems, kItems + 1);
  EXPECT_TRUE(SameBytes(s.level.items2[kItems], b));
}

INSTANTIATE_TEST_SUITE_P(Games, ItemEdits, ::testing::Values(kTR1, kTR2, kTR3, kTR4, kTRC),
                         [](const auto& p) { return std::string(GameName(p.param)); });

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
    const Change c = ChangeItemOcb(s, 1, -1);
    EXPECT_TRUE(c.applied);
    EXPECT_EQ(c.refresh, kRefreshOcbLabel);
    EXPECT_EQ(c.label, "OCB:65535");
    EXPECT_EQ(Ocb(s.level.items2[1]), 0xFFFF);
    EXPECT_TRUE(SameBytes(s.level.items1[1], a));  // items2 only
    EXPECT_EQ(ShowItemInfo(s.level, 1).ocb, -1);
    EXPECT_EQ(ChangeItemOcb(s, 1, 0x12345).label, "OCB:9029");
  }
}

TEST(ItemDuplicate, AiObjectsFollowTheCopy) {
  Session s;
  MakeLevel(s, kTR4);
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
  UndoEdit(s);
  EXPECT_TRUE(SameBytes(s.level.items2[1], start));
  EXPECT_FALSE(s.history.IsModified());
}

TEST(ItemNudge, AiObjectMoveIsRecordedUnderItsCombinedIndex) {
  Session s;
  MakeLevel(s, kTRC);
  const int j = 1, i = kItems + j;
  const auto before = SnapshotItem(s.level, i);
  s.level.aiObjects[j].z += 16;
  const Change c = RecordItemChange(s, before);
  EXPECT_EQ(c.item, i);
  UndoEdit(s);
  EXPECT_EQ(s.level.aiObjects[j].z, 0);
  EXPECT_EQ(RedoEdit(s).item, i);
  EXPECT_EQ(s.level.aiObjects[j].z, 16);
}

}  // namespace
