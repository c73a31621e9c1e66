/*
 * Checks the floor-data decoder and the per-sector text built from it, on small hand-built levels.
 * The Level fixture wraps a word list in a one-room level of three rows by two columns, names
 * items after their object ids and gives camera 2 two known bytes. Point aims a sector at a word
 * index, and Show decodes the whole list again and formats that sector. DecodeFloorData yields the
 * list entries plus a word-to-entry map, and ShowSectorFloorData turns them into raw lines and
 * detail lines. The tests cover trigger and command decoding, damaged or very long lists, progress
 * reports and out-of-range columns and rows.
 */
#include "inspector/floordata.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

using namespace ruvik;

namespace {

// Builds a one-room level around the given floor-data words, with a catalog whose name for each id
// i is "Moveable Id#i", except id 103, which is "Key".
struct Level {
  Ttrlevel l;
  ObjectCatalog catalog{};
  explicit Level(std::vector<uint16_t> words) {
    l.LoadedMarker = true;
    l.SetFloorDataCount(static_cast<int32_t>(words.size()));
    l.floorData = words;
    l.SetRoomCount(1);
    l.rooms[0].SetSectorCount(3, 2);  // 2 columns of 3 rows
    // 255 in both links keeps the room-below and room-above lines out of the details; one test
    // sets 7 on a sector to make that line appear.
    for (auto& s : l.rooms[0].sectors) s.roomBelow = s.roomAbove = 255;
    l.SetItemCount(5);
    // Item i gets object id 100 + i, so a command naming item 3 resolves to id 103 and the catalog
    // name Key.
    for (int i = 0; i < 5; ++i) l.items1[i].objectId = static_cast<int16_t>(100 + i);
    for (int i = 0; i < kCatalogSize; ++i) catalog[i].name = "Moveable Id#" + std::to_string(i);
    catalog[103].name = "Key";
    l.SetCameraCount(3);
    // These two bytes of camera 2 are what the camera-flag line prints, high byte first, as 012A.
    l.cameras[2].raw[14] = 0x2A;
    l.cameras[2].raw[15] = 0x01;
  }
  // SectorIndex counts from 1, so one is subtracted to reach the vector slot; for column 1, row 2
  // that is 2 - 1 = 1.
  void Point(int column, int row, uint16_t index) {
    l.rooms[0].sectors[SectorIndex(3, column, row) - 1].floorDataIndex = index;
  }
  SectorText Show(int column, int row) {
    // Decodes afresh on each call, so the output reflects any change made to the level after
    // construction.
    return ShowSectorFloorData(l, DecodeFloorData(l), catalog, 0, column, row);
  }
};

using Lines = std::vector<std::string>;

TEST(FloorData, OnlyWordZeroGivesTheEmptyEntry) {
  Level t({0});
  const FloorData fd = DecodeFloorData(t.l);
  ASSERT_EQ(fd.floorDataEntries.size(), 1u);
  EXPECT_EQ(fd.entryOfFloorIndex, std::vector<uint16_t>{0});
  // Sectors start at index 0, whose entry has no functions, so only the header lines appear and
  // the details stay empty.
  EXPECT_EQ(t.Show(1, 1).raw, (Lines{"FD Index:0", "Count:0", "------------"}));
  EXPECT_TRUE(t.Show(2, 3).details.empty());
  // No floor data at all: no index, still the empty entry.
  Level none({});
  const FloorData empty = DecodeFloorData(none.l);
  EXPECT_EQ(empty.floorDataEntries.size(), 1u);
  EXPECT_TRUE(empty.entryOfFloorIndex.empty());
  EXPECT_EQ(none.Show(1, 1).raw.front(), "FD Index:0");
}

TEST(FloorData, DoWithActivateTrigger) {
  // The test expects 0x8004 to decode as function 4 ending the list, 0x3E00 as its operand, and
  // 0x8003 as the single, final command.
  Level t({0, 0x8004, 0x3E00, 0x8003});
  const FloorData fd = DecodeFloorData(t.l);
  ASSERT_EQ(fd.floorDataEntries.size(), 2u);
  const tfloordata_group& e = fd.floorDataEntries[1];
  EXPECT_EQ(e.start, 1);
  ASSERT_EQ(e.functionCount, 1);
  EXPECT_TRUE(e.hasTrigger);
  const ttrigger_list& f = e.functions[0];
  EXPECT_EQ(f.code, 4);
  EXPECT_EQ(f.subfunction, 0);
  // The operand word is kept whole: 0x3E00 is 15872, and its five set bits show as Flags 11111-00.
  EXPECT_EQ(f.operand, 15872);
  // -1 here means no trigger item word was read, unlike the switch trigger in the next test.
  EXPECT_EQ(f.trigger.triggerItem, -1);
  ASSERT_EQ(f.trigger.commandCount, 1);
  EXPECT_EQ(f.trigger.commands[0].code, 0);
  EXPECT_EQ(f.trigger.commands[0].operand, 3);
  t.Point(2, 1, 1);
  const SectorText text = t.Show(2, 1);
  EXPECT_EQ(text.raw, (Lines{"FD Index:1", "Count:1", "------------",
                             "-Function:4  Subfunction:0 Operando:15872"}));
  EXPECT_EQ(text.details,
            (Lines{"DO WITH ACTIVATE", "Timer            :0", "Flags            :11111-00",
                   "Only once    :No", "------- Commands -----------", "Item-0-(3) - Key"}));
}

TEST(FloorData, SwitchTriggerCameraCommandAndTimer) {
  // Switch trigger (type 2) with timer -1, one shot; the item word is not a
  // command. Then a camera command (operand 2) with its camera word.
  Level t({0, 0x8204, 0x01FF, 0x0001, 0x0402, 0x8105, 0x8001, 0x0009});
  t.Point(1, 2, 1);
  const FloorData fd = DecodeFloorData(t.l);
  const tfdlist& trig = fd.floorDataEntries[1].functions[0].trigger;
  EXPECT_EQ(trig.triggerItem, 1);
  ASSERT_EQ(trig.commandCount, 1);
  EXPECT_EQ(trig.commands[0].code, 1);
  // 261 is 0x0105, the camera word 0x8105 without its top bit; that top bit also ends the command
  // list.
  EXPECT_EQ(trig.commands[0].extra, 261);
  ASSERT_EQ(fd.floorDataEntries.size(), 3u);  // the list after it starts at word 6
  EXPECT_EQ(fd.floorDataEntries[2].start, 6);
  EXPECT_TRUE(fd.floorDataEntries[2].hasPortal);
  const Lines d = t.Show(1, 2).details;
  EXPECT_EQ(d, (Lines{"SWITCH IS ON", "Timer            :-1", "Flags            :00000-00",
                      "Only once    :Yes", "Trigger Item(1) - Moveable Id#101",
                      "------- Commands -----------", "Switch_Camera-1-(3,5,0,1)  (raw flag:1)",
                      "Camera Flag-1-:012A"}));
}

TEST(FloorData, CommandCodesAndCameraOutsideTheCameras) {
  // Bit 14 with 1 in bits 10-13: code 1 but no camera word.
  Level t({0, 0x8004, 0xC000, 0x4405, 0x0807, 0x1802, 0x1BFF, 0x3C01, 0x0409, 0x0000, 0x8000});
  t.Point(1, 1, 1);
  const FloorData fd = DecodeFloorData(t.l);
  const auto& cmds = fd.floorDataEntries[1].functions[0].trigger.commands;
  ASSERT_EQ(cmds.size(), 7u);
  EXPECT_EQ(cmds[0].code, 1);
  // Extra stays 0 because no camera word was taken for this command.
  EXPECT_EQ(cmds[0].extra, 0);
  const Lines d = t.Show(1, 1).details;
  EXPECT_EQ(d[2], "Flags            :00000-11");
  // The shown camera number is one above the operand: operand 5 shows as 6, and operand 9 later
  // shows as 10.
  EXPECT_EQ(d[5], "Switch_Camera-1-(6,0,0,0)  (raw flag:0)");
  EXPECT_EQ(d[6], "Camera Flag-1-:?");  // camera 5 does not exist
  EXPECT_EQ(d[7], "Underwater_Flow-1-(8)");
  EXPECT_EQ(d[8], "Sink-1-:?");
  EXPECT_EQ(d[9], "Look_at_item-6-(2) - Moveable Id#102");
  // 1023 names no item, so the line ends in None.
  EXPECT_EQ(d[10], "Look_at_item-6-(1023) - None");
  EXPECT_EQ(d[11], "Unknown command #15 With Operand 1");
  EXPECT_EQ(d[12], "Switch_Camera-1-(10,0,0,0)  (raw flag:0)");
  EXPECT_EQ(d[14], "Item-0-(0) - Moveable Id#100");  // the camera word had no end bit
  EXPECT_EQ(d.size(), 15u);
}

TEST(FloorData, FunctionsWithoutOperandAndLabels) {
  // Entry 1 holds functions 5 and 6, the second carrying the end bit; entry 2 starts at word 3 and
  // mixes functions that take an operand word with ones that do not.
  Level t({0, 0x0005, 0x8006, 0x0002, 0x1234, 0x000B, 0, 0x000F, 0, 0x0014, 0x0015, 0x001A, 0,
           0x8003, 7});
  const FloorData fd = DecodeFloorData(t.l);
  ASSERT_EQ(fd.floorDataEntries.size(), 3u);
  EXPECT_EQ(fd.floorDataEntries[1].functionCount, 2);
  EXPECT_TRUE(fd.floorDataEntries[1].hasDeath);
  EXPECT_EQ(fd.floorDataEntries[2].start, 3);
  EXPECT_TRUE(fd.floorDataEntries[2].hasUnknown);
  t.Point(1, 1, 1);
  t.Point(1, 2, 3);
  // sectors[1] is column 1, row 2, the sector shown next, so its details begin with the room-below
  // line.
  t.l.rooms[0].sectors[1].roomBelow = 7;
  EXPECT_EQ(t.Show(1, 1).details,
            (Lines{"Death sector-Function-5-", "Climbable Walls-Function-6-"}));
  EXPECT_EQ(t.Show(1, 2).details,
            (Lines{"Room Below:#7", "Floor Slant-Function-2-", "Slants TR3-Function-11-",
                   "Unkwown! Function-15-", "Minecart Left-Function-20-",
                   "Minecart Right-Function-21-", "Ceiling Slant-Function-3-"}));
}

TEST(FloorData, IndexInsideAListAndSharedIndices) {
  Level t({0, 0x8001, 4});
  // Word 2 is the operand of the list that starts at word 1, not a list start, so the sector falls
  // back to the empty entry.
  t.Point(1, 1, 2);  // inside the list
  t.Point(1, 2, 1);
  t.Point(2, 3, 1);
  EXPECT_EQ(t.Show(1, 1).raw.front(), "FD Index:0");
  EXPECT_EQ(t.Show(1, 2).details, Lines{"Portal to Room:#4"});
  EXPECT_EQ(t.Show(2, 3).details, Lines{"Portal to Room:#4"});
  // Outside the room: nothing shown, and said so.
  for (auto [c, r] : {std::pair{3, 1}, std::pair{1, 4}, std::pair{-1, 1}, std::pair{1, 0}}) {
    // Column 3 and row 4 lie past the two-column, three-row room; column -1 and row 0 lie before
    // its first column and row.
    const SectorText out = t.Show(c, r);
    EXPECT_TRUE(out.raw.empty());
    ASSERT_EQ(out.details.size(), 1u);
    EXPECT_NE(out.details[0].find("outside room 0"), std::string::npos);
  }
  EXPECT_EQ(t.Show(0, 2).details, Lines{"Portal to Room:#4"});  // column 0 counts as 1
}

TEST(FloorData, ListsBeyond16BitsDoNotTakeTheIndexOfEarlierOnes) {
  // 35,000 portal lists of two words: list k starts at word 2k - 1, so list
  // 32,769 starts at 65,537, whose low 16 bits are those of list 1's start.
  std::vector<uint16_t> words{0};
  // 35000 fits in uint16_t, so the counter ends the loop after list 35000.
  for (uint16_t k = 1; k <= 35000; ++k) {
    words.push_back(0x8001);
    words.push_back(k);
  }
  Level t(words);
  const FloorData fd = DecodeFloorData(t.l);
  ASSERT_EQ(fd.floorDataEntries.size(), 35001u);
  // Word 65535 starts list 32768 (2 × 32768 - 1 = 65535); the map holds full entry numbers, not
  // 16-bit ones.
  EXPECT_EQ(fd.entryOfFloorIndex[1], 1);
  EXPECT_EQ(fd.entryOfFloorIndex[65535], 32768);
  t.Point(1, 1, 1);
  // Word 1 has to reach list 1, whose portal is room 1, and not list 32769, whose start shares its
  // low 16 bits.
  EXPECT_EQ(t.Show(1, 1).details, (Lines{"Portal to Room:#1"}));
}

TEST(FloorData, DamagedListsStopWithoutReadingOutside) {
  // Function without end bit at the end, operand past the end, trigger item
  // past the end, commands without end bit, camera word missing.
  const std::vector<std::vector<uint16_t>> cases = {{0, 0x0001, 4},
                                                    {0, 0x8001},
                                                    {0, 0x8204, 0x3E00},
                                                    {0, 0x8004, 0x3E00, 0x0003, 0x0004},
                                                    {0, 0x8004, 0x3E00, 0x0402},
                                                    {0, 0x0005}};
  for (const auto& words : cases) {
    Level t(words);
    std::vector<uint16_t> exact(words);  // sized exactly: ASan catches reads past it
    t.l.floorData = exact;
    const FloorData fd = DecodeFloorData(t.l);
    // Each case still yields the empty entry plus the damaged list, and every word gets a slot in
    // the map.
    EXPECT_GE(fd.floorDataEntries.size(), 2u);
    EXPECT_EQ(fd.entryOfFloorIndex.size(), words.size());
  }
}

TEST(FloorData, ProgressEndsAtZeroAndReaches100AtTheLastWord) {
  // Records each progress value in the order DecodeFloorData reports it.
  struct Recorder : LevelProgress {
    std::vector<int> v;
    void SetProgress(int p) override { v.push_back(p); }
  } r;
  Level t({0, 0x8001, 4, 0x8001, 5});
  DecodeFloorData(t.l, &r);
  // Two five-word lists: 60 is reported after the first list, which ends at word 3 of 5, then 100
  // after the last word, and finally 0 when decoding is done.
  EXPECT_EQ(r.v, (std::vector<int>{60, 100, 0}));
  // The index is (column - 1) × rows + row: column 2, row 1 with 3 rows gives 3 + 1 = 4; column 0
  // gives the same as column 1, so 2.
  EXPECT_EQ(SectorIndex(3, 2, 1), 4);
  EXPECT_EQ(SectorIndex(3, 0, 2), 2);
  EXPECT_EQ(std::string(TriggerTypeName(13)), "TRC LARA X-RAY");
  EXPECT_EQ(std::string(TriggerTypeName(14)), "Unknown!!!!");
}

TEST(FloorData, ExtremeColumnsAndRowsAreOutsideWithoutOverflow) {
  // The shared reproducer (a generated level) when present, else the test level.
  const std::string repro = std::string(RUVIK_SHARED_REPRO) + "/extreme-column.tr2";
  Level t({0, 0x8001, 4});
  if (std::filesystem::exists(repro)) {
    // A loaded file replaces the test level, so the checks run on whichever level is present.
    ASSERT_EQ(t.l.Load(repro), 0);
  }
  const FloorData fd = DecodeFloorData(t.l);
  // Each extreme pair must be reported as outside room 0 instead of overflowing while it is turned
  // into an index.
  for (const auto& [column, row] : {std::pair{INT_MIN, 1}, std::pair{INT_MAX, INT_MAX},
                                    std::pair{1, INT_MIN}, std::pair{INT_MIN + 1, INT_MIN}}) {
    const SectorText text = ShowSectorFloorData(t.l, fd, t.catalog, 0, column, row);
    ASSERT_FALSE(text.details.empty());
    EXPECT_NE(text.details[0].find("is outside room 0"), std::string::npos) << text.details[0];
  }
  // The index itself wraps in 16 bits instead of overflowing.
  EXPECT_EQ(SectorIndex(65535, INT_MIN, INT_MAX),
            uint16_t((int64_t(INT_MIN) - 1) * 65535 + INT_MAX));
}

}  // namespace
