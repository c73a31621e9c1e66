#include "inspector/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "inspector/edits.h"

using namespace ruvik;

namespace {

using Lines = std::vector<std::string>;

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalogPath = (std::filesystem::temp_directory_path() /
                   ("ruvik-catalog-" + std::to_string(::getpid()) + ".xml"))
                      .string();
    std::ofstream(catalogPath) << R"(<c><game name="TR4"><moveables>
      <o id="10" name="Guard"/><o id="20" name="Lever"/><o id="35" name="Gun" id2="36"/>
    </moveables></game></c>)";
    Ttrlevel& l = s.level;
    l.LoadedMarker = true;
    l.LevelVersion = kTR4;
    l.SetRoomCount(2);
    l.rooms[0].SetSectorCount(2, 3);
    l.rooms[1].SetSectorCount(2, 2);
    l.SetMoveableCount(3);
    l.moveables[0].objectId = 10;
    l.moveables[1].objectId = 20;
    l.moveables[2].objectId = 35;
    l.SetItemCount(4);
    const int16_t ids[4] = {10, 20, 10, 36}, rooms[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
      l.items2[i].objectId = ids[i];
      l.items2[i].room = rooms[i];
    }
    l.SyncItemsFrom2();
    l.SetAiObjectCount(1);
    l.aiObjects[0].objectId = 10;
    l.aiObjects[0].room = 1;
    l.floorData = {0,      0x8001, 1,                               // 1: portal
                   0x8004, 0x3E00, 0x8001,                          // 3: item 1
                   0x8204, 0x3E00, 2,      0x0003, 0x0400, 0x8000,  // 6: switch, item 3, camera 0
                   0x8004, 0x0000, 0x9801,                          // 12: look at item 1, no sector
                   0x8904, 0x0000, 0x9C00};                         // 15: end level
    l.numFloorData = static_cast<int32_t>(l.floorData.size());
    Point(0, 1, 2, 3);
    Point(1, 2, 1, 6);
    Point(0, 3, 1, 1);
    Point(1, 1, 1, 15);
    s.Rebuild(catalogPath);
  }
  void TearDown() override { std::filesystem::remove(catalogPath); }
  void Point(int room, int column, int row, uint16_t index) {
    troom& r = s.level.rooms[room];
    r.sectors[SectorIndex(r.numZSectors, column, row) - 1].floorDataIndex = index;
  }
  std::string catalogPath;
  Session s;
};

TEST_F(SessionTest, ListsBuiltAsOpenBuildsThem) {
  EXPECT_TRUE(s.IsOpen());
  EXPECT_EQ(s.roomList, (Lines{"Room #0", "Room #1"}));
  EXPECT_EQ(s.itemList, (Lines{"Guard.-0", "Lever.-1", "Guard.-2", "Gun.-3", "Guard.-4"}));
  EXPECT_EQ(s.moveableList, (Lines{"Guard", "Lever", "Gun"}));
  EXPECT_EQ(s.roomItemLists[1].count, 3);
  EXPECT_EQ(s.roomItemLists[1].items, (std::vector<uint16_t>{1, 2, 4}));
  EXPECT_EQ(s.roomItemLists[0].items, (std::vector<uint16_t>{0, 3}));
  EXPECT_EQ(s.selectedRoom, 0);
  EXPECT_EQ(s.findCursor, 1);
  EXPECT_EQ(s.floorData.floorDataEntries.size(), 6u);
  // Item selection gives the moveable list entry (id2 shares the slot).
  EXPECT_EQ(s.SelectItem(1), 1);
  EXPECT_EQ(s.SelectItem(3), 2);
  s.level.items1[0].objectId = 700;
  EXPECT_EQ(s.SelectItem(0), -1);
  EXPECT_EQ(s.SelectItem(9), -1);
  // Statics of the selected room only.
  s.level.rooms[0].SetStaticCount(1);
  s.level.rooms[0].statics20[0].objectId = 5;
  StaticInfo info;
  ASSERT_TRUE(s.SelectStatic(0, info));
  EXPECT_EQ(info.objectId, 5);
  EXPECT_EQ(s.selectedStatic, 0);
  EXPECT_FALSE(s.SelectStatic(1, info));
  s.SelectRoom(1);
  EXPECT_EQ(s.selectedStatic, -1);
  EXPECT_FALSE(s.SelectStatic(0, info));
}

TEST_F(SessionTest, AFaultyCatalogStillGivesTheNewLevelItsListsAndNoOldEdits) {
  // An edit of the open level, then another level in its place (fewer
  // items) whose catalog has a fault after its first entry.
  ASSERT_TRUE(DuplicateItem(s, 0).modified);
  ASSERT_TRUE(s.history.CanUndo());
  s.level.SetItemCount(2);
  s.level.SyncItemsFrom2();
  std::ofstream(catalogPath, std::ios::trunc) << R"(<c><game name="TR4"><moveables>
      <o id="10" name="Guard"/><o id="x" name="Lever"/>
    </moveables></game></c>)";
  EXPECT_THROW(s.Rebuild(catalogPath), CatalogError);
  // Nothing of the old level can be undone into the new one.
  EXPECT_FALSE(s.history.CanUndo());
  EXPECT_FALSE(s.history.IsModified());
  EXPECT_EQ(s.itemList, (Lines{"Guard.-0", "Moveable Id#20.-1", "Guard.-2"}));
  EXPECT_EQ(s.moveableList, (Lines{"Guard", "Moveable Id#20", "Moveable Id#35"}));
  EXPECT_FALSE(s.catalogStatus.warning.empty());
}

TEST_F(SessionTest, FindNextItemWalksItemsThenAiObjectsWithoutWrapping) {
  SearchResult r = s.FindNextItem(0, -1);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.item, 0);
  EXPECT_EQ(s.selectedRoom, 0);
  r = s.FindNextItem(0, r.item);
  EXPECT_EQ(r.item, 2);
  EXPECT_EQ(s.selectedRoom, 1);
  r = s.FindNextItem(0, r.item);
  EXPECT_EQ(r.item, 4);  // the AI object
  r = s.FindNextItem(0, r.item);
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.message, "No more Items found");
  EXPECT_EQ(s.selectedItem, 4);  // nothing else changed
  // A moveable whose catalog entry has id2 is searched by id2.
  r = s.FindNextItem(2, -1);
  EXPECT_EQ(r.item, 3);
  // An item count beyond the arrays: the AI object keeps its place after the
  // items that exist, and nothing past them is read.
  s.level.numItems = 9;
  r = s.FindNextItem(0, 2);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.item, 4);
  EXPECT_EQ(r.room, 1);
}

TEST_F(SessionTest, FindItemTriggerSharesTheCursor) {
  SearchResult r = s.FindItemTrigger(1);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.entry, 2);
  EXPECT_EQ(r.room, 0);
  EXPECT_EQ(r.column, 1);
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(s.selectedColumn, 1);
  EXPECT_EQ(r.sector.raw.front(), "FD Index:3");
  s.findCursor += 1;
  r = s.FindItemTrigger(1);  // look-at item 1 in entry 4, used by no sector
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.entry, 4);
  EXPECT_EQ(
      r.message,
      "One trigger found...but this one was not applied to any room...try finding next trigger "
      "for this item.");
  EXPECT_EQ(s.findCursor, 4);
  s.findCursor += 1;
  r = s.FindItemTrigger(1);
  EXPECT_EQ(r.message, "No more triggers found for this item.");
  EXPECT_EQ(s.findCursor, 5);
}

TEST_F(SessionTest, FindCommand) {
  std::vector<int> entries;
  s.findCursor = 1;
  for (;;) {
    const SearchResult r = s.FindCommand(0, 0);  // ANY, ANY
    if (r.entry < 0) {
      EXPECT_EQ(r.message, "No more triggers found for this item.");
      break;
    }
    entries.push_back(r.entry);
    s.findCursor = r.entry + 1;
  }
  EXPECT_EQ(entries, (std::vector<int>{2, 3, 4, 5}));

  s.findCursor = 1;
  SearchResult r = s.FindCommand(3, 2);  // "SWITCH IS ON", "SWITCH_CAMERA"
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.entry, 3);
  EXPECT_EQ(r.room, 1);
  EXPECT_EQ(r.column, 2);
  EXPECT_EQ(r.row, 1);
  s.findCursor = 1;
  r = s.FindCommand(10, 8);  // "DO WITH DEACTIVATE", "END LEVEL"
  EXPECT_EQ(r.entry, 5);
  s.findCursor = 1;
  EXPECT_EQ(s.FindCommand(0, 15).entry, -1);  // the empty last entry: command 14
  EXPECT_STREQ(kTriggerTypeChoices[13], "MOKEY SWING");
  EXPECT_STREQ(kTriggerCommandChoices[15], "");
}

TEST(Session, FoundListBeyond16BitsShowsNoOtherListsSector) {
  Session s;
  Ttrlevel& l = s.level;
  l.LoadedMarker = true;
  l.LevelVersion = kTR2;
  l.SetRoomCount(1);
  l.rooms[0].SetSectorCount(1, 1);
  l.rooms[0].sectors[0].floorDataIndex = 1;
  // List k (two words) starts at word 2k - 1; list 32,769 at 65,537.
  l.floorData = {0};
  for (uint16_t k = 1; k <= 32769; ++k) {
    l.floorData.push_back(0x8001);
    l.floorData.push_back(k);
  }
  l.numFloorData = static_cast<int32_t>(l.floorData.size());
  s.Rebuild("/nonexistent/trcatalog.xml");
  EXPECT_TRUE(s.ShowFoundSector(1).found);
  const SearchResult far = s.ShowFoundSector(32769);
  EXPECT_FALSE(far.found);
  EXPECT_EQ(far.message.rfind("One trigger found", 0), 0u);
}

TEST(Session, NothingHappensWithoutAnOpenLevel) {
  Session s;
  EXPECT_FALSE(s.IsOpen());
  EXPECT_FALSE(s.FindNextItem(0, -1).found);
  EXPECT_EQ(s.FindNextItem(0, -1).message, "");
  EXPECT_EQ(s.FindCommand(0, 0).message, "");
  EXPECT_EQ(s.FindItemTrigger(0).message, "");
  EXPECT_TRUE(s.SectorFloorData(1, 1).raw.empty());
  EXPECT_EQ(s.SelectItem(0), -1);
  StaticInfo info;
  EXPECT_FALSE(s.SelectStatic(0, info));
  EXPECT_EQ(s.selectedStatic, -1);
}

TEST(Session, RealLevelsDecodeAndEverySectorShows) {
  const std::string dir = RUVIK_SHARED_LEVELS;
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no real levels";
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() == ".md") continue;
    SCOPED_TRACE(e.path().string());
    Session s;
    ASSERT_EQ(s.Open(e.path().string(), RUVIK_CATALOG), 0);
    EXPECT_TRUE(s.catalogStatus.found);
    EXPECT_EQ(s.catalogStatus.warning, "");
    // The pass decodes the whole floor data: the last entry ends at its end.
    const auto& entries = s.floorData.floorDataEntries;
    EXPECT_EQ(s.floorData.entryOfFloorIndex.size(), size_t(s.level.numFloorData));
    if (s.level.numFloorData > 1) {
      EXPECT_GT(entries.size(), 1u);
    }
    size_t lines = 0;
    for (int r = 0; r < s.level.numRooms; ++r) {
      const troom& room = s.level.rooms[r];
      for (int x = 1; x <= room.numXSectors; ++x) {
        for (int z = 1; z <= room.numZSectors; ++z) {
          const SectorText t = ShowSectorFloorData(s.level, s.floorData, s.catalog, r, x, z);
          ASSERT_GE(t.raw.size(), 3u);
          lines += t.raw.size() + t.details.size();
        }
      }
      EXPECT_FALSE(ShowRoomInfo(room).empty());
    }
    EXPECT_GE(lines, size_t(s.level.numRooms) * 3);
    // The catalog names every item and AI object the levels place.
    const size_t aiObjects = s.level.LevelVersion >= kTR4 ? size_t(s.level.numAiObjects) : 0;
    ASSERT_EQ(s.itemList.size(), size_t(s.level.numItems) + aiObjects);
    for (const std::string& item : s.itemList)
      EXPECT_EQ(item.find("Moveable Id#"), std::string::npos) << item;
    // Catalog names agree with what the files hold: Lara and her animation
    // objects carry her 15 meshes (a shifted id list would break this), and
    // no name keeps an unexpanded character reference.
    int laraForms = 0;
    for (const Moveable& m : s.level.moveables) {
      const std::string name = CatalogName(s.catalog, m.objectId);
      EXPECT_EQ(name.find('&'), std::string::npos) << name;
      const bool laraForm =
          name == "Lara" || (name.starts_with("Lara ") && name.ends_with(" animations"));
      if (laraForm) {
        ++laraForms;
        EXPECT_EQ(m.numMeshes, 15) << name << " (id " << m.objectId << ")";
      }
    }
    if (s.level.numMoveables > 20) {
      EXPECT_GT(laraForms, 1);
    }
  }
}

}  // namespace
