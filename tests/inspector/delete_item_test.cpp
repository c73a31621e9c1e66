#include <gtest/gtest.h>

#include <tuple>

#include "inspector/edits.h"
#include "inspector/exact_edits.h"
#include "tests/inspector/edit_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_util.h"

using namespace ruvik;
using edit_test::kAiObjects;
using edit_test::kItems;
using edit_test::MakeLevel;

namespace {

// Floor data of the fixture: list 1 (word 1) is a switch trigger whose item
// is 3, with the commands Item 0, a camera command (operand 2, its second word
// 2), Look-at 2 and Item 3; list 2 (word 9) is a plain trigger with one Item
// command naming `lastItem`. Room 0's first sector uses list 1, room 1's
// sector at column 2, row 1 list 2.
void AddTriggers(Session& s, uint16_t lastItem) {
  Ttrlevel& l = s.level;
  l.floorData = {0,
                 0x8000 | (2 << 8) | 4,
                 0x3E00,
                 3,
                 (0 << 10) | 0,
                 (1 << 10) | 2,
                 0x0002,
                 (6 << 10) | 2,
                 0x8000 | (0 << 10) | 3,
                 0x8000 | (0 << 8) | 4,
                 0x3E00,
                 static_cast<uint16_t>(0x8000 | lastItem)};
  l.numFloorData = static_cast<int32_t>(l.floorData.size());
  l.rooms[0].sectors[0].floorDataIndex = 1;
  l.rooms[1].sectors[2].floorDataIndex = 9;  // column 2, row 1 of a 2 x 2 room
  s.Rebuild(edit_test::CatalogFile());
}

class DeleteItems : public ::testing::Test {
 protected:
  void SetUp() override { MakeLevel(s, kTR4); }
  Session s;
};

TEST_F(DeleteItems, LaterItemsAreRenumberedAndEarlierOnesKept) {
  AddTriggers(s, 0);
  const std::vector<uint16_t> words = s.level.floorData;
  const Item2 item2 = s.level.items2[2], item3 = s.level.items2[3];
  const Change c = DeleteItem(s, 1);
  ASSERT_TRUE(c.applied);
  ASSERT_TRUE(c.modified);
  EXPECT_TRUE(c.refresh & kRefreshFloorData);
  EXPECT_TRUE(c.refresh & kRefreshItemList);
  EXPECT_EQ(s.level.numItems, kItems - 1);
  EXPECT_TRUE(edit_test::SameBytes(s.level.items2[1], item2));
  EXPECT_TRUE(edit_test::SameBytes(s.level.items2[2], item3));
  std::vector<uint16_t> expected = words;
  expected[3] = 2;                         // trigger item 3 -> 2
  expected[7] = (6 << 10) | 1;             // look at 2 -> 1
  expected[8] = 0x8000 | (0 << 10) | 2;    // item 3 -> 2
  EXPECT_EQ(s.level.floorData, expected);  // item 0 and the camera words unchanged
  // The lists and the decoded floor data follow.
  EXPECT_EQ(s.itemList.size(), size_t(kItems - 1 + kAiObjects));
  EXPECT_EQ(s.itemList.back(), "Horse.-" + std::to_string(kItems - 1 + kAiObjects - 1));
  EXPECT_EQ(s.selectedItem, -1);
  EXPECT_EQ(s.floorData.floorDataEntries[1].functions[0].trigger.triggerItem, 2);
  s.findCursor = 1;
  EXPECT_TRUE(s.FindItemTrigger(2).found);

  UndoEdit(s);
  EXPECT_EQ(s.level.floorData, words);
  EXPECT_EQ(s.level.numItems, kItems);
  EXPECT_TRUE(edit_test::SameBytes(s.level.items2[2], item2));
  EXPECT_EQ(s.floorData.floorDataEntries[1].functions[0].trigger.triggerItem, 3);
  EXPECT_FALSE(s.history.IsModified());
  RedoEdit(s);
  EXPECT_EQ(s.level.floorData, expected);
  EXPECT_EQ(s.level.numItems, kItems - 1);
}

TEST_F(DeleteItems, RefusedWhileATriggerNamesTheItemListingIt) {
  AddTriggers(s, 2);
  const std::vector<uint16_t> words = s.level.floorData;
  const Change c = DeleteItem(s, 2);
  EXPECT_FALSE(c.applied);
  EXPECT_FALSE(c.modified);
  EXPECT_EQ(c.message,
            "Item 2 was not deleted: it is named by 2 triggers.\n"
            "Room 0, column 1, row 1: a Look-at-item command of a SWITCH IS ON trigger\n"
            "Room 1, column 2, row 1: an Item command of a DO WITH ACTIVATE trigger");
  EXPECT_EQ(s.level.floorData, words);
  EXPECT_EQ(s.level.numItems, kItems);
  EXPECT_EQ(s.history.Size(), 0u);

  // A list no sector uses is named by its word.
  s.level.rooms[1].sectors[2].floorDataIndex = 0;
  const std::vector<std::string> lines = DescribeItemReferences(s.level, 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "Floor data word 11 (no sector uses it): an Item command of a DO WITH "
            "ACTIVATE trigger");
  EXPECT_EQ(DescribeItemReferences(s.level, 3).front(),
            "Room 0, column 1, row 1: the trigger item of a SWITCH IS ON trigger");
}

TEST_F(DeleteItems, TheLastItemAndAnAiObject) {
  AddTriggers(s, 0);
  // Nothing names item 1 or AI objects; an AI object leaves the floor data alone.
  const std::vector<uint16_t> words = s.level.floorData;
  const int firstAi = kItems;
  s.level.aiObjects[1].x = 777;
  ASSERT_TRUE(DeleteItem(s, firstAi).modified);
  EXPECT_EQ(s.level.numAiObjects, kAiObjects - 1);
  EXPECT_EQ(s.level.aiObjects[0].x, 777);
  EXPECT_EQ(s.level.floorData, words);
  EXPECT_EQ(CombinedItemCount(s.level), kItems + kAiObjects - 1);
  UndoEdit(s);
  EXPECT_EQ(s.level.numAiObjects, kAiObjects);
  EXPECT_EQ(s.level.aiObjects[1].x, 777);
}

TEST_F(DeleteItems, DamagedFloorDataIsReadNoFurtherThanItsEnd) {
  // A trigger cut off before its commands: no reference is read past the end.
  s.level.floorData = {0, (2 << 8) | 4, 0x3E00};
  s.level.numFloorData = 3;
  EXPECT_TRUE(FindItemReferences(s.level).empty());
  s.level.numFloorData = 100;  // a count beyond the words held
  EXPECT_TRUE(FindItemReferences(s.level).empty());
  EXPECT_TRUE(DeleteItem(s, 0).modified);
}

// The real levels: an item that nothing names but that precedes named items
// is deleted; after saving and loading again, every trigger names the same
// item (same object, room and place) as before.
TEST(DeleteItemRealLevels, EveryTriggerStillNamesTheSameItem) {
  const std::string dir = RealLevelsDir();
  if (dir.empty()) GTEST_SKIP() << "no real levels in " << RUVIK_SHARED_LEVELS;
  int tried = 0;
  for (const std::string& path : AllRealLevels()) {
    SCOPED_TRACE(path);
    Session s;
    ASSERT_EQ(s.Open(path, edit_test::CatalogFile()), 0);
    const std::vector<ItemWordReference> refs = FindItemReferences(s.level);
    const int items = PlacedItemCount(s.level);
    std::vector<bool> named(items + 1, false);
    int highest = -1;
    for (const ItemWordReference& r : refs) {
      if (r.item < items) named[r.item] = true;
      highest = std::max(highest, r.item);
    }
    int victim = -1;
    for (int i = 0; i < items && i < highest && victim < 0; ++i)
      if (!named[i]) victim = i;
    if (victim < 0) continue;
    ++tried;
    auto identity = [](const Ttrlevel& l, int i) {
      if (i < 0 || i >= PlacedItemCount(l)) return std::make_tuple(-1, -1, 0, 0, 0);
      const Item1& a = l.items1[i];
      return std::make_tuple(int(a.objectId), int(a.room), int32_t{a.x}, int32_t{a.y},
                             int32_t{a.z});
    };
    std::vector<std::tuple<int, int, int32_t, int32_t, int32_t>> before;
    for (const ItemWordReference& r : refs) before.push_back(identity(s.level, r.item));

    ASSERT_TRUE(DeleteItem(s, victim).modified);
    const Bytes saved = s.level.SaveToMemory(path);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, saved, path), 0);
    EXPECT_EQ(l.numItems, items - 1);
    const std::vector<ItemWordReference> after = FindItemReferences(l);
    ASSERT_EQ(after.size(), refs.size());
    for (size_t k = 0; k < after.size(); ++k) {
      EXPECT_EQ(after[k].word, refs[k].word);
      // References to items beyond the level's items stay as they were.
      if (refs[k].item >= items) {
        EXPECT_EQ(after[k].item, refs[k].item);
      } else {
        EXPECT_EQ(identity(l, after[k].item), before[k]) << "reference " << k;
      }
    }
  }
  EXPECT_GT(tried, 0);
}

}  // namespace
