/*
 * Checks the relation index a Session builds from decoded floor data. The index holds the list of
 * triggers, the sectors that point at each, and per-target lists of the commands naming items,
 * cameras, sinks, flipmaps and flybys. A hand-built fixture covers shared lists, a list no sector
 * uses and targets that do not exist. CheckAgainstWalk compares the whole index with a direct walk
 * of the decoded floor data, on the fixture and on every real level found. Tests call Rebuild
 * after each change to floor data or cameras before reading the index again.
 */
#include "inspector/relations.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "inspector/session.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

using Lines = std::vector<std::string>;

// Two rooms; item 1 is named by triggers in both, item 7 does not exist.
struct RelationsFixture {
  // The catalog path does not exist, so names fall back to the "Moveable Id#" form seen in the
  // described commands.
  Session s;
  RelationsFixture() {
    Ttrlevel& l = s.level;
    l.LoadedMarker = true;
    l.LevelVersion = kTR4;
    l.SetRoomCount(2);
    l.rooms[0].SetSectorCount(2, 3);
    l.rooms[1].SetSectorCount(2, 2);
    l.SetItemCount(4);
    // Item i gets object id 10 + i, so item 1 prints as Moveable Id#11.
    for (int i = 0; i < 4; ++i) l.items2[i].objectId = static_cast<int16_t>(10 + i);
    l.SyncItemsFrom2();
    l.SetCameraCount(2);
    // Counting the leading zero word as entry 0, the lists are entries 1 to 6. The five trigger
    // lists are entries 2 to 6, which the index numbers as triggers 0 to 4.
    l.floorData = {0,      0x8001, 1,                               // 1: portal
                   0x8004, 0x3E00, 0x8001,                          // 3: item 1
                   0x8204, 0x3E00, 2,      0x0001, 0x0400, 0x8000,  // 6: switch 2, item 1, camera 0
                   0x8004, 0x0000, 0x1801, 0x8007,                  // 12: look at 1, missing item 7
                   0x8904, 0x0000, 0x0803, 0x9401,                  // 16: sink 3, flipmap 1
                   0x0005, 0x8004, 0x0000, 0xB002};                 // 20: death + flyby 2
    l.numFloorData = static_cast<int32_t>(l.floorData.size());
    // Sectors point at offsets 3, 6 (twice), 16 and 20. The look-at list at 12 is reached by no
    // sector.
    Point(0, 1, 2, 3);
    Point(1, 2, 1, 6);
    Point(0, 3, 1, 6);  // two sectors share the switch's list
    Point(1, 1, 1, 16);
    Point(1, 1, 2, 20);
    s.Rebuild("/nonexistent/catalog.xml");
  }
  void Point(int room, int column, int row, uint16_t index) {
    troom& r = s.level.rooms[room];
    // SectorIndex gives a position counted from 1, hence the minus one. It matches the column k /
    // numZSectors + 1 and row k % numZSectors + 1 that the scan in CheckAgainstWalk uses.
    r.sectors[SectorIndex(r.numZSectors, column, row) - 1].floorDataIndex = index;
  }
};

// Each command reference becomes the floor data entry of its trigger, so expectations can be
// written as entries rather than trigger numbers.
std::vector<int> EntriesOf(const RelationIndex& index, std::span<const CommandRef> refs) {
  std::vector<int> out;
  for (const CommandRef& c : refs) out.push_back(static_cast<int>(index.triggers[c.trigger].entry));
  return out;
}

TEST(Relations, TriggersWithTheirSectorsAndTargets) {
  RelationsFixture f;
  const RelationIndex& x = f.s.relations;
  ASSERT_EQ(x.triggers.size(), 5u);
  std::vector<int> entries;
  for (const TriggerRef& t : x.triggers) entries.push_back(static_cast<int>(t.entry));
  // Entry 1 is a portal and yields no trigger.
  EXPECT_EQ(entries, (std::vector<int>{2, 3, 4, 5, 6}));
  // The switch's list is used by two sectors, in room order.
  const auto sectors = x.Sectors(1);
  ASSERT_EQ(sectors.size(), 2u);
  // A SectorRef holds room, column, row.
  EXPECT_EQ(sectors[0], (SectorRef{0, 3, 1}));
  EXPECT_EQ(sectors[1], (SectorRef{1, 2, 1}));
  EXPECT_TRUE(x.Sectors(2).empty());  // the look-at list: no sector uses it
  // Item 1: named in room 0 and room 1 (and by a look-at command no sector uses).
  EXPECT_EQ(EntriesOf(x, x.ItemCommands(1)), (std::vector<int>{2, 3, 4}));
  // The third reference is the look-at command of entry 4.
  EXPECT_EQ(x.ItemCommands(1)[2].code, kCmdLookAtItem);
  // The switch's own item is its trigger item, not a command.
  EXPECT_TRUE(x.ItemCommands(2).empty());
  // TriggersWithItem lists trigger numbers: the switch is trigger 1, in entry 3.
  ASSERT_EQ(x.TriggersWithItem(2).size(), 1u);
  EXPECT_EQ(x.TriggersWithItem(2)[0], 1u);
  EXPECT_EQ(EntriesOf(x, x.Commands(TargetKind::kCamera, 0)), (std::vector<int>{3}));
  EXPECT_EQ(EntriesOf(x, x.Commands(TargetKind::kSink, 3)), (std::vector<int>{5}));
  EXPECT_EQ(EntriesOf(x, x.Commands(TargetKind::kFlipmap, 1)), (std::vector<int>{5}));
  EXPECT_EQ(EntriesOf(x, x.Commands(TargetKind::kFlyby, 2)), (std::vector<int>{6}));
  // Operands out of range, 1024 or negative, give empty lists.
  EXPECT_TRUE(x.Commands(TargetKind::kItem, 1024).empty());
  EXPECT_TRUE(x.Commands(TargetKind::kItem, -1).empty());
  // The argument is an entry, and the result is the first trigger at or after it. Entry 4 is
  // trigger 2. Entry 7 is past every list, so the result is 5, the trigger count.
  EXPECT_EQ(x.FirstTriggerFrom(4), 2u);
  EXPECT_EQ(x.FirstTriggerFrom(7), 5u);
}

TEST(Relations, ItemReferencesListTriggerItemBeforeItsCommands) {
  RelationsFixture f;
  // Make the switch's trigger item item 1 as well.
  f.s.level.floorData[8] = 1;
  // Word 8 was the switch's item operand, 2; the index only sees the new value once Rebuild has
  // run.
  f.s.Rebuild("/nonexistent/catalog.xml");
  const auto refs = ItemReferences(f.s.relations, 1);
  // References are ordered by trigger. Trigger 1's trigger item (command -1) comes before its own
  // command 0, and the look-at in trigger 2 comes last.
  ASSERT_EQ(refs.size(), 4u);
  EXPECT_EQ(refs[0].trigger, 0u);
  EXPECT_EQ(refs[1].trigger, 1u);
  EXPECT_EQ(refs[1].command, -1);  // trigger item
  EXPECT_EQ(refs[2].trigger, 1u);
  EXPECT_EQ(refs[2].command, 0);
  EXPECT_EQ(refs[3].code, kCmdLookAtItem);
}

TEST(Relations, AMissingTargetIsReportedNotFollowed) {
  RelationsFixture f;
  const Session& s = f.s;
  // Trigger 2 is the look-at list in entry 4. No sector uses it, so room is -1 and the sector
  // count 0. Item 7 is past the four items, so it is named as missing rather than looked up.
  const TriggerLine line = DescribeTrigger(s.level, s.catalog, s.floorData, s.relations, 2);
  EXPECT_EQ(line.room, -1);
  EXPECT_EQ(line.sectorCount, 0);
  EXPECT_EQ(line.typeName, "DO WITH ACTIVATE");
  EXPECT_EQ(line.commands,
            (Lines{"Look_at_item: item 1 (Moveable Id#11)", "Item: missing item 7"}));
  // The index still lists the command under its operand.
  EXPECT_EQ(s.relations.ItemCommands(7).size(), 1u);
  // Sink operands index the camera list, and the fixture holds only two cameras, so sink 3 is
  // missing.
  const TriggerLine sink = DescribeTrigger(s.level, s.catalog, s.floorData, s.relations, 3);
  EXPECT_EQ(sink.commands, (Lines{"Underwater_Flow: missing sink 3", "Alternate_OFF: flipmap 1"}));
  // Trigger 1 is reported at the first of its two sectors in room order: room 0, column 3.
  const TriggerLine camera = DescribeTrigger(s.level, s.catalog, s.floorData, s.relations, 1);
  EXPECT_EQ(camera.room, 0);
  EXPECT_EQ(camera.column, 3);
  EXPECT_EQ(camera.sectorCount, 2);
  EXPECT_EQ(camera.triggerItem, 2);
  EXPECT_EQ(camera.commands[1], "Switch_Camera: camera 0 (timer 0)");
}

TEST(Relations, CamerasKnowWhetherTheyAreUsedAsSinks) {
  RelationsFixture f;
  // Four cameras make sink 3 exist. Its raw record is written directly: x in bytes 0 to 3, room in
  // byte 12, and flags in bytes 14 and 15, low byte first, reading back as 0x1234.
  f.s.level.SetCameraCount(4);
  uint8_t* raw = f.s.level.cameras[3].raw;
  const int32_t x = -2048;
  std::memcpy(raw, &x, 4);
  raw[12] = 1;
  raw[14] = 0x34;
  raw[15] = 0x12;
  f.s.Rebuild("/nonexistent/catalog.xml");
  const auto cameras = ListCameras(f.s.level, f.s.relations);
  ASSERT_EQ(cameras.size(), 4u);
  // Camera 0 is named by the switch's Switch_Camera command; camera 1 is named by nothing.
  EXPECT_TRUE(cameras[0].usedAsCamera);
  EXPECT_FALSE(cameras[0].usedAsSink);
  EXPECT_TRUE(cameras[3].usedAsSink);
  EXPECT_EQ(cameras[3].x, -2048);
  EXPECT_EQ(cameras[3].room, 1);
  EXPECT_EQ(cameras[3].flags, 0x1234);
  EXPECT_FALSE(cameras[1].usedAsCamera || cameras[1].usedAsSink);
  // Flyby cameras belong to the fourth and fifth games.
  f.s.level.SetFlybyCameraCount(1);
  // Byte 24 of the raw flyby record reads back as its sequence.
  f.s.level.flybyCameras[0].raw[24] = 2;
  EXPECT_EQ(ListFlybyCameras(f.s.level).size(), 1u);
  EXPECT_EQ(ListFlybyCameras(f.s.level)[0].sequence, 2);
  f.s.level.LevelVersion = kTR3;
  EXPECT_TRUE(ListFlybyCameras(f.s.level).empty());
}

TEST(Relations, EmptyFloorDataGivesAnEmptyIndex) {
  Session s;
  s.level.LoadedMarker = true;
  s.level.LevelVersion = kTR1;
  s.level.SetRoomCount(1);
  s.level.rooms[0].SetSectorCount(1, 1);
  // There is no floor data at all, so the index is empty and the item search reports no triggers.
  s.Rebuild("/nonexistent/catalog.xml");
  EXPECT_TRUE(s.relations.triggers.empty());
  EXPECT_TRUE(s.relations.ItemCommands(0).empty());
  EXPECT_TRUE(s.relations.TriggersWithItem(0).empty());
  EXPECT_EQ(s.FindItemTrigger(0).message, "No more triggers found for this item.");
}

// The index against a walk of the decoded floor data, as the searches walk
// it: every command of every trigger is in the index under its target, in
// walk order, and nothing else is; every sector whose list holds a trigger
// is listed with it.
void CheckAgainstWalk(const Session& s) {
  const RelationIndex& x = s.relations;
  // Triggers are numbered as the walk meets them, entry by entry and function by function, and the
  // index must use the same numbering. Each (kind, operand) key keeps its (trigger, command) pairs
  // in that order.
  std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> walked;  // (kind, operand)
  std::map<int, std::vector<uint32_t>> walkedTriggerItems;
  std::vector<int> triggerEntries;
  const auto& entries = s.floorData.floorDataEntries;
  for (size_t e = 0; e < entries.size(); ++e) {
    for (const ttrigger_list& f : entries[e].functions) {
      if (f.code != kFdTrigger) continue;
      const uint32_t t = static_cast<uint32_t>(triggerEntries.size());
      triggerEntries.push_back(static_cast<int>(e));
      // A negative triggerItem means the trigger names none.
      if (f.trigger.triggerItem >= 0) walkedTriggerItems[f.trigger.triggerItem].push_back(t);
      for (size_t c = 0; c < f.trigger.commands.size(); ++c) {
        const TriggerCommand& cmd = f.trigger.commands[c];
        walked[{int(TargetOfCommand(cmd.code)), cmd.operand}].push_back({int(t), int(c)});
      }
    }
  }
  ASSERT_EQ(x.triggers.size(), triggerEntries.size());
  for (size_t t = 0; t < triggerEntries.size(); ++t)
    ASSERT_EQ(int(x.triggers[t].entry), triggerEntries[t]);
  size_t total = 0;
  // Every kind is queried for operands 0 to 1023. The totals compared after this loop also catch
  // walked commands whose operand lies outside that range.
  for (int kind = 0; kind < kTargetKinds; ++kind) {
    for (int operand = 0; operand < 1024; ++operand) {
      std::vector<std::pair<int, int>> indexed;
      for (const CommandRef& c : x.Commands(TargetKind(kind), operand))
        indexed.push_back({int(c.trigger), int(c.command)});
      total += indexed.size();
      const auto it = walked.find({kind, operand});
      const std::vector<std::pair<int, int>> expected =
          it == walked.end() ? std::vector<std::pair<int, int>>() : it->second;
      ASSERT_EQ(indexed, expected) << "kind " << kind << " operand " << operand;
    }
  }
  size_t walkedTotal = 0;
  for (const auto& [key, list] : walked) walkedTotal += list.size();
  EXPECT_EQ(total, walkedTotal);
  for (const auto& [item, list] : walkedTriggerItems) {
    const auto got = x.TriggersWithItem(item);
    ASSERT_EQ(std::vector<uint32_t>(got.begin(), got.end()), list);
  }
  // Sectors: a scan of every room for each trigger list's start.
  std::map<int, std::vector<SectorRef>> scanned;
  for (int r = 0; r < s.level.numRooms; ++r) {
    const troom& room = s.level.rooms[r];
    for (size_t k = 0; k < size_t(room.numXSectors) * room.numZSectors; ++k) {
      const uint16_t fi = room.sectors[k].floorDataIndex;
      // Offset 0, offsets past the decoded words, and a mapped entry of 0 are skipped.
      // entryOfFloorIndex turns a word offset into the entry starting there.
      if (fi == 0 || fi >= s.floorData.entryOfFloorIndex.size()) continue;
      const int e = s.floorData.entryOfFloorIndex[fi];
      if (e && entries[e].hasTrigger)
        scanned[e].push_back(SectorRef{uint16_t(r), uint16_t(k / room.numZSectors + 1),
                                       uint16_t(k % room.numZSectors + 1)});
    }
  }
  // A trigger no sector reaches gets an empty vector from the map, which must equal its empty
  // sector list.
  for (uint32_t t = 0; t < x.triggers.size(); ++t) {
    const auto got = x.Sectors(t);
    ASSERT_EQ(std::vector<SectorRef>(got.begin(), got.end()), scanned[int(x.triggers[t].entry)]);
  }
}

TEST(Relations, FixtureAgreesWithTheWalk) {
  RelationsFixture f;
  CheckAgainstWalk(f.s);
}

TEST(Relations, EveryRealLevelAgreesWithTheWalkAndTheItemSearch) {
  const auto files = AllRealLevels();
  if (files.empty()) GTEST_SKIP() << "no real levels";
  size_t checked = 0, triggers = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    Session s;
    try {
      // Levels that fail to open are skipped. The check that more than half were checked keeps a
      // wholesale failure from passing as skips.
      if (s.Open(file, RUVIK_CATALOG) != 0) continue;
    } catch (const std::exception&) {
      continue;  // damaged beyond loading: other tests report it
    }
    CheckAgainstWalk(s);
    ++checked;
    triggers += s.relations.triggers.size();
    // The item search (through the index) finds exactly the entries that a
    // walk of the floor data for item or look-at commands finds.
    const int items = std::min(CombinedItemCount(s.level), 1100);
    for (int t = 0; t < items; ++t) {
      std::vector<int> walk;
      const auto& entries = s.floorData.floorDataEntries;
      // Entry 0 is left out, matching the search cursor that starts at 1.
      for (size_t e = 1; e < entries.size(); ++e) {
        bool hit = false;
        for (const ttrigger_list& fn : entries[e].functions) {
          if (fn.code != kFdTrigger) continue;
          for (const TriggerCommand& c : fn.trigger.commands)
            hit = hit || ((c.code == kCmdItem || c.code == kCmdLookAtItem) && c.operand == t);
        }
        if (hit) walk.push_back(static_cast<int>(e));
      }
      std::vector<int> searched;
      // Each hit sets findCursor one past its entry, and a negative entry ends the search.
      s.findCursor = 1;
      for (;;) {
        const SearchResult r = s.FindItemTrigger(t);
        if (r.entry < 0) break;
        searched.push_back(r.entry);
        s.findCursor = r.entry + 1;
      }
      ASSERT_EQ(searched, walk) << "item " << t;
    }
    // The index holds no more than the decode it was built from.
    EXPECT_LE(s.relations.MemoryBytes(),
              1024 + 16 * (s.floorData.functionPool.size() + s.floorData.commandPool.size()) +
                  8 * size_t(s.level.numFloorData));
  }
  EXPECT_GT(checked, files.size() / 2);
  EXPECT_GT(triggers, 0u);
}

}  // namespace
