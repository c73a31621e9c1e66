/*
 * Exercises the edit history kept in a Session: the modified state measured against the last saved
 * point, the order and names of undo and redo steps, merging of repeated nudges, selection fixes
 * on undo, and Restore on places the level lacks. The History fixture starts each test from a
 * fourth-game level made by MakeLevel. The edit functions record their changes, and UndoEdit and
 * RedoEdit replay them. The parameterised tests edit generated files for game codes 1 to 7, save
 * and reload them and check the fields, then undo everything and compare against the original
 * bytes. The last test repeats this on real level files when a directory of them exists.
 */
#include "inspector/history.h"

#include <gtest/gtest.h>

#include "inspector/edits.h"
#include "tests/inspector/edit_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_util.h"

using namespace ruvik;
using edit_test::MakeLevel;

namespace {

class History : public ::testing::Test {
 protected:
  // Each test gets a fresh level; loading a level also clears the history, as the test on opening
  // a level shows.
  void SetUp() override { MakeLevel(s, kTR4); }
  // Moves item 0 by `dx` as the Shift-arrow nudge does, and records it.
  Change Nudge(int dx) {
    // The snapshot must be taken before the change so RecordItemChange has the old values to
    // compare with and to undo to.
    const auto before = SnapshotItem(s.level, 0);
    s.level.items1[0].x += dx;
    // items2 gets the same x so both item arrays stay in step; later checks read items2 and expect
    // the moved value.
    s.level.items2[0].x = s.level.items1[0].x;
    return RecordItemChange(s, before);
  }
  Session s;
};

TEST_F(History, ModifiedUntilUndoReturnsToTheSavedPoint) {
  EXPECT_FALSE(s.history.IsModified());
  EXPECT_FALSE(s.history.CanUndo());
  // With nothing recorded, undo and redo report that nothing was applied.
  EXPECT_FALSE(UndoEdit(s).applied);
  EXPECT_FALSE(RedoEdit(s).applied);

  ChangeItemX(s, 0, 1);
  ChangeItemY(s, 0, 1);
  EXPECT_TRUE(s.history.IsModified());
  // UndoName gives the newest recorded step, and RedoName the step most recently undone.
  EXPECT_EQ(s.history.UndoName(), "Change -Y-");
  UndoEdit(s);
  EXPECT_EQ(s.history.UndoName(), "Change -X-");
  EXPECT_EQ(s.history.RedoName(), "Change -Y-");
  UndoEdit(s);
  EXPECT_FALSE(s.history.IsModified());
  // With no step left to undo, the name is empty.
  EXPECT_EQ(s.history.UndoName(), "");
  RedoEdit(s);
  EXPECT_TRUE(s.history.IsModified());

  // Saved with one edit done: that point is now the clean one.
  s.history.MarkSaved();
  EXPECT_FALSE(s.history.IsModified());
  // Redo moves one step past the saved point, so the level is modified again.
  RedoEdit(s);
  EXPECT_TRUE(s.history.IsModified());
  UndoEdit(s);
  EXPECT_FALSE(s.history.IsModified());
  UndoEdit(s);
  // Undoing below the saved point also counts as modified: the level is clean only at the saved
  // position itself.
  EXPECT_TRUE(s.history.IsModified());
}

TEST_F(History, ANewEditDropsTheRedoStepsAndAnUnreachableSavedPoint) {
  ChangeItemX(s, 0, 1);
  ChangeItemX(s, 0, 2);
  s.history.MarkSaved();
  UndoEdit(s);
  // A new edit after an undo discards the redo step, leaving the first X change and this Z change.
  ChangeItemZ(s, 0, 5);
  EXPECT_FALSE(s.history.CanRedo());
  EXPECT_EQ(s.history.Size(), 2u);
  // The saved level (x = 2) can no longer be reached by undo or redo.
  UndoEdit(s);
  // ChangeItemX takes steps of 512: 1 gives 512 here, and 3 gives 1536 in the file tests below.
  EXPECT_EQ(s.level.items2[0].x, 512);
  EXPECT_TRUE(s.history.IsModified());
  UndoEdit(s);
  // Even back at the start the level stays modified, because the saved point, two edits in, has
  // been discarded.
  EXPECT_TRUE(s.history.IsModified());
}

TEST_F(History, OpeningALevelForgetsTheEdits) {
  ChangeItemX(s, 0, 1);
  MakeLevel(s, kTR2);
  EXPECT_FALSE(s.history.CanUndo());
  EXPECT_FALSE(s.history.IsModified());
}

TEST_F(History, NudgesMergeButNotAcrossASave) {
  Nudge(-16);
  Nudge(-16);
  // Consecutive nudges of the same item merge into one step.
  EXPECT_EQ(s.history.Size(), 1u);
  s.history.MarkSaved();
  Nudge(-16);
  // After MarkSaved the next nudge opens a new step, so undo can land exactly on the saved state.
  EXPECT_EQ(s.history.Size(), 2u);
  UndoEdit(s);
  EXPECT_FALSE(s.history.IsModified());
  // The two merged -16 nudges remain, so x is 1000 - 32.
  EXPECT_EQ(s.level.items2[0].x, 1000 - 32);
}

TEST_F(History, NudgesThatCancelOutLeaveNoEdit) {
  ChangeItemY(s, 0, 3);
  Nudge(16);
  Nudge(-16);
  // +16 and -16 merge to no net change, and that empty step is dropped, leaving only the Y change.
  EXPECT_EQ(s.history.Size(), 1u);
  EXPECT_EQ(s.history.UndoName(), "Change -Y-");
}

TEST_F(History, DifferentEditsDoNotMerge) {
  Nudge(16);
  ChangeItemX(s, 1, 4);
  Nudge(16);
  // The X change to item 1 between the nudges keeps the second nudge from merging with the first.
  EXPECT_EQ(s.history.Size(), 3u);
  const auto before = SnapshotItem(s.level, 1);
  s.level.items1[1].z += 16;
  s.level.items2[1].z = s.level.items1[1].z;
  RecordItemChange(s, before);  // another item
  EXPECT_EQ(s.history.Size(), 4u);
}

TEST_F(History, RecordedIdOrRoomChangeRebuildsTheLists) {
  const auto before = SnapshotItem(s.level, 0);
  s.level.items1[0].room = s.level.items2[0].room = 2;
  const Change c = RecordItemChange(s, before, "Set Room");
  // A room change sets kRefreshItemList and rebuilds the per-room item lists, so item 0 now heads
  // room 2's list.
  EXPECT_TRUE(c.refresh & kRefreshItemList);
  EXPECT_EQ(s.roomItemLists[2].items.front(), 0);
  UndoEdit(s);
  // Undo rebuilds the lists as well, putting item 0 back at the front of room 0's list.
  EXPECT_EQ(s.roomItemLists[0].items.front(), 0);
}

TEST_F(History, UndoClearsASelectionThatNoLongerExists) {
  s.SelectRoom(0);
  // The copy of static 1 in room 0 becomes static 2, which can then be selected.
  DuplicateStatic(s, 0, 1);
  StaticInfo info;
  ASSERT_TRUE(s.SelectStatic(2, info));
  UndoEdit(s);
  // Undo removes static 2, so the selection is cleared instead of pointing past the end.
  EXPECT_EQ(s.selectedStatic, -1);
  RedoEdit(s);
  ASSERT_TRUE(s.SelectStatic(2, info));
  UndoEdit(s);
  EXPECT_EQ(s.selectedStatic, -1);
}

TEST_F(History, UndoAndRedoOfADuplicateKeepTheSelectionOnTheSameEntry) {
  // kItems items, then the AI objects; the copy is combined index kItems.
  DuplicateItem(s, 0);
  ASSERT_EQ(s.selectedItem, edit_test::kItems);
  UndoEdit(s);
  EXPECT_EQ(s.selectedItem, -1);  // the copy is gone; that index is now an AI object
  RedoEdit(s);
  s.selectedItem = edit_test::kItems + 2;  // the second AI object
  UndoEdit(s);
  // Undo removes the copy that sits before it, so the selection moves down one to stay on the same
  // AI object, and redo moves it back up.
  EXPECT_EQ(s.selectedItem, edit_test::kItems + 1);
  RedoEdit(s);
  EXPECT_EQ(s.selectedItem, edit_test::kItems + 2);
  s.selectedItem = 1;  // an item before the copy stays selected
  UndoEdit(s);
  EXPECT_EQ(s.selectedItem, 1);
}

TEST(HistorySlots, RestoreIgnoresPlacesTheLevelDoesNotHold) {
  Ttrlevel l;
  l.SetRoomCount(1);
  l.rooms[0].SetStaticCount(1);
  l.SetItemCount(1);
  // The slots point at places the level lacks, such as item 3 when there is one item, static 1 in
  // a room with one static, rooms -1, 1, 2 and 4, and field 13 of room 0.
  const LevelSlot slots[] = {ItemSlot{3, {}, {}},        AiObjectSlot{0, {}},
                             StaticSlot{0, 1, {}, {}},   StaticSlot{1, 0, {}, {}},
                             StaticCountSlot{2, 5},      RoomFlagsSlot{-1, 1},
                             TrcRoomFieldSlot{0, 13, 1}, TrcRoomFieldSlot{4, 0, 1}};
  for (const LevelSlot& slot : slots) Restore(l, slot);
  // Restore leaves every count as it was: no item, static or room is created for a place that is
  // not there.
  EXPECT_EQ(l.items1.size(), 1u);
  EXPECT_EQ(l.rooms[0].numStatics, 1);
  EXPECT_EQ(l.rooms.size(), 1u);
  EXPECT_FALSE(CaptureItem(l, 1));
  EXPECT_FALSE(CaptureStatic(l, 0, 1));
  EXPECT_FALSE(CaptureRoomFlags(l, 1));
  EXPECT_FALSE(CaptureTrcRoomField(l, 0, 13));
  // Field 12 of room 0 is accepted and field 13 is not.
  EXPECT_TRUE(CaptureTrcRoomField(l, 0, 12));
}

// ---- whole files: edits saved, and undone back to the same bytes ----

class EditedFiles : public ::testing::TestWithParam<int> {};

TEST_P(EditedFiles, EditsAreSavedAndUndoRestoresTheFileByteForByte) {
  // Codes run from 1 to 7; codes from kTR4 on save the OCB high byte, and only kTRC saves the
  // weather word.
  const int code = GetParam();
  const std::string name = fixture::FileName(code);
  Session s;
  ASSERT_EQ(LoadBytes(s.level, fixture::MakeLevel(code), name), 0);
  s.Rebuild(edit_test::CatalogFile());
  // Bytes saved before any edit, to compare with after every edit is undone.
  const Bytes original = s.level.SaveToMemory(name);
  const bool tr4 = code >= kTR4;

  ASSERT_TRUE(ChangeItemX(s, 1, 3).modified);
  ASSERT_TRUE(RotateItem(s, 0).modified);
  ASSERT_EQ(ChangeItemOcb(s, 1, 0x1234).modified, tr4);
  ASSERT_TRUE(DuplicateItem(s, 1).modified);
  ASSERT_TRUE(ChangeStaticZ(s, 1, 0, -1).modified);
  ASSERT_TRUE(DuplicateStatic(s, 1, 0).modified);
  ASSERT_TRUE(SetRoomFlag(s, 0, kRoomFlagQuicksand, true).modified);
  ASSERT_EQ(SetWeather(s, 2).modified, code == kTRC);
  ASSERT_TRUE(SetTrcRoomField(s, 1, 0, -4321).modified);
  const Bytes edited = s.level.SaveToMemory(name);

  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, edited, name), 0);
  ASSERT_EQ(l.numItems, fixture::kItems + 1);
  // Item 1 and its duplicate at index fixture::kItems both hold x = 3 × 512 = 1536 and OCB high
  // byte 0x12 from 0x1234; older games keep that byte unchanged.
  for (int i : {1, fixture::kItems}) {
    const int32_t x1 = l.items1[i].x, x2 = l.items2[i].x;
    const int ocbHigh = l.items2[i].intensity2[1];
    EXPECT_EQ(x1, 1536);
    EXPECT_EQ(x2, 1536);
    EXPECT_EQ(ocbHigh, tr4 ? 0x12 : s.level.items2[1].intensity2[1]);
  }
  const int angle = l.items1[0].angle[1];
  EXPECT_EQ(angle, s.level.items1[0].angle[1]);
  const troom& room = l.rooms[1];
  ASSERT_EQ(room.numStatics, 2);
  StaticInfo a, b;
  ASSERT_TRUE(ShowStaticInfo(room, 0, a, code <= kTR1Addon));
  ASSERT_TRUE(ShowStaticInfo(room, 1, b, code <= kTR1Addon));
  EXPECT_EQ(a.z, -1);
  EXPECT_EQ(b.z, -1);
  EXPECT_EQ(a.objectId, b.objectId);
  // The quicksand flag is saved as bit 0x80 on top of the fixture's room flags.
  EXPECT_EQ(l.rooms[0].flags, fixture::RoomFlags(0) | 0x80);
  // Only the fifth game's files hold the weather word and the room header.
  EXPECT_EQ(Weather(l), code == kTRC ? 2 : 0);
  if (code == kTRC) {
    EXPECT_EQ(l.rooms[1].roomY, -4321);
  }

  while (s.history.CanUndo()) UndoEdit(s);
  EXPECT_FALSE(s.history.IsModified());
  // Undoing every step gives byte-identical output, and redoing them all gives the edited bytes
  // again.
  EXPECT_EQ(s.level.SaveToMemory(name), original);
  while (s.history.CanRedo()) RedoEdit(s);
  EXPECT_EQ(s.level.SaveToMemory(name), edited);
}

TEST_P(EditedFiles, SaveMarksTheLevelClean) {
  const int code = GetParam();
  TempDir dir;
  const std::string path = dir.path + "/" + fixture::FileName(code);
  Session s;
  ASSERT_EQ(LoadBytes(s.level, fixture::MakeLevel(code), path), 0);
  s.Rebuild(edit_test::CatalogFile());
  ChangeItemY(s, 0, -2);
  ASSERT_TRUE(s.history.IsModified());
  // Save writes the file and moves the saved point to the current step.
  ASSERT_EQ(s.Save(path), 0);
  EXPECT_FALSE(s.history.IsModified());
  Session reopened;
  ASSERT_EQ(reopened.Open(path, edit_test::CatalogFile()), 0);
  // The reopened file shows the Y edit of -2 as spin4.
  EXPECT_EQ(ShowItemInfo(reopened.level, 0).spin4, -2);
  UndoEdit(s);
  // Undoing past the new saved point makes the level modified again.
  EXPECT_TRUE(s.history.IsModified());
}

// Range excludes its end, so the suite runs game codes 1 to 7.
INSTANTIATE_TEST_SUITE_P(Games, EditedFiles, ::testing::Range(1, 8));

TEST(EditedLevels, WeatherOfAFourthGameLevelIsNotSaved) {
  const std::string name = fixture::FileName(kTR4);
  Session s;
  ASSERT_EQ(LoadBytes(s.level, fixture::MakeLevel(kTR4), name), 0);
  s.Rebuild(edit_test::CatalogFile());
  const Bytes original = s.level.SaveToMemory(name);
  // The file has no place for it: the edit is refused, nothing is unsaved.
  EXPECT_FALSE(SetWeather(s, 2).applied);
  EXPECT_EQ(Weather(s.level), 0);
  EXPECT_FALSE(s.history.IsModified());
  EXPECT_EQ(s.level.SaveToMemory(name), original);
}

TEST(EditedLevels, RealLevelsUndoToTheSameBytes) {
  const std::string dir = RealLevelsDir();
  // Without a directory of real levels the test is skipped rather than failed.
  if (dir.empty()) GTEST_SKIP() << "no real levels in " << RUVIK_SHARED_LEVELS;
  for (const char* file :
       {"tr1/TEST1.PHD", "tr2/WALL.TR2", "tr3/TEST1.TR2", "tr4/TEST1.TR4", "trc/TEST1.TRC"}) {
    SCOPED_TRACE(file);
    const std::string path = dir + "/" + file;
    Session s;
    ASSERT_EQ(s.Open(path, edit_test::CatalogFile()), 0);
    const Bytes original = s.level.SaveToMemory(path);
    int room = -1;
    // Picks the first room that holds a static mesh, for the static edits.
    for (int r = 0; r < s.level.numRooms && room < 0; ++r)
      if (s.level.rooms[r].numStatics > 0) room = r;
    ASSERT_TRUE(ChangeItemX(s, 0, 7).modified);
    ASSERT_TRUE(DuplicateItem(s, 0).modified);
    // Some levels hold no static mesh.
    if (room >= 0) {
      ASSERT_TRUE(RotateStatic(s, room, 0).modified);
      ASSERT_TRUE(DuplicateStatic(s, room, 0).modified);
    } else {
      room = 0;
    }
    // Toggling the sky flag, bit 0x08, is sure to change the file whatever its current value.
    ASSERT_TRUE(SetRoomFlag(s, room, kRoomFlagSky, !(s.level.rooms[room].flags & 0x08)).modified);
    // Raising the weather by one changes the file only when the level's version is kTRC.
    ASSERT_EQ(SetWeather(s, uint16_t(Weather(s.level) + 1)).modified, s.level.LevelVersion == kTRC);
    const Bytes edited = s.level.SaveToMemory(path);
    EXPECT_NE(edited, original);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, edited, path), 0);
    EXPECT_EQ(l.numItems, s.level.numItems);
    EXPECT_EQ(l.rooms[room].numStatics, s.level.rooms[room].numStatics);
    while (s.history.CanUndo()) UndoEdit(s);
    // With every edit undone, the level must save to exactly the bytes it had when loaded.
    EXPECT_EQ(s.level.SaveToMemory(path), original);
  }
}

}  // namespace
