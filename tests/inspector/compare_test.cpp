// The level comparison, the folder check and the item records, without the
// command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "inspector/edits.h"
#include "inspector/exact_edits.h"
#include "inspector/level_check.h"
#include "inspector/level_diff.h"
#include "inspector/placements.h"
#include "tests/inspector/edit_fixture.h"
#include "tests/support/test_util.h"

namespace {

using namespace ruvik;

// "section/change/field@room:index" of every difference, sorted.
std::multiset<std::string> Keys(const LevelDiff& d) {
  // Builds one string per difference, for example "items/moved/x@-1:1" for item 1 moved along x.
  // Items and room flags carry room -1. A multiset keeps repeats, so a difference reported twice
  // also counts twice.
  std::multiset<std::string> keys;
  for (const Difference& x : d.differences) {
    keys.insert(x.section + "/" + x.change + "/" + x.field + "@" + std::to_string(x.room) + ":" +
                std::to_string(x.index));
  }
  return keys;
}

// The same level loaded into a second session from its own unedited save.
void Reload(Session& from, Session& to, const std::string& name, const std::string& catalog) {
  // Saves `from` to memory and loads those bytes into `to`, asserting a load result of 0. It then
  // rebuilds `to` with the catalog. A failed assert returns early, before the rebuild.
  const Bytes saved = from.level.SaveToMemory(name);
  ASSERT_EQ(to.level.LoadFromMemory(saved.data(), saved.size(), name), 0);
  to.Rebuild(catalog);
}

// Each game code gets two sessions built from the same fixture, so a and b start equal and only
// the edits made to b can differ.
class DiffTest : public ::testing::TestWithParam<int> {
 protected:
  Session a, b;
  void SetUp() override {
    edit_test::MakeLevel(a, GetParam());
    edit_test::MakeLevel(b, GetParam());
  }
};

TEST_P(DiffTest, SameLevelIsEqual) {
  const LevelDiff d = DiffLevels(a, b);
  EXPECT_TRUE(d.Equal()) << DiffToText(d).front();
  EXPECT_TRUE(d.notes.empty());
  EXPECT_EQ(DiffToText(d).back(), "The levels are equal in meaning.");
}

TEST_P(DiffTest, EditsShowAsExactlyThoseDifferences) {
  // Each of the six edits must give exactly one difference. The new static duplicates room 0's
  // static 0 and is keyed at index 2 of room 0, after that room's two existing statics.
  ASSERT_TRUE(ChangeItemX(b, 1, 7).modified);  // x = 3584
  ASSERT_TRUE(RotateItem(b, 2).modified);
  ASSERT_TRUE(ChangeItemId(b, 3, 40).modified);
  ASSERT_TRUE(SetRoomFlag(b, 1, kRoomFlagSky, false).modified);
  ASSERT_TRUE(RotateStatic(b, 2, 1).modified);
  ASSERT_TRUE(DuplicateStatic(b, 0, 0).modified);
  const LevelDiff d = DiffLevels(a, b);
  const std::multiset<std::string> expected = {
      "items/moved/x@-1:1",       "items/turned/angle@-1:2",  "items/id/objectId@-1:3",
      "rooms/changed/flags@-1:1", "statics/turned/angle@2:1", "statics/added/@0:2"};
  EXPECT_EQ(Keys(d), expected);
  const auto moved = std::find_if(d.differences.begin(), d.differences.end(),
                                  [](const Difference& x) { return x.field == "x"; });
  ASSERT_NE(moved, d.differences.end());
  // Besides the key, the moved difference carries the old and new values and the item's catalog
  // name.
  EXPECT_EQ(moved->a, 1001);
  EXPECT_EQ(moved->b, 3584);
  EXPECT_EQ(moved->name, "Lever");
  const nlohmann::ordered_json j = DiffToJson(d, a, "a.lvl", b, "b.lvl");
  EXPECT_EQ(j["version"], kDiffJsonVersion);
  EXPECT_EQ(j["equal"], false);
  EXPECT_EQ(j["differences"].size(), 6u);
  // Rooms in order, each with its statics, then the items.
  EXPECT_EQ(j["differences"][0]["section"], "statics");
  EXPECT_EQ(j["differences"][0]["change"], "added");
  EXPECT_EQ(j["differences"][0]["b"]["objectId"], 20);
  EXPECT_EQ(j["differences"][1]["section"], "rooms");
  // Room 1's flags go from 0x0049 to 0x0041, which differ in a single bit, the sky flag that
  // SetRoomFlag cleared.
  EXPECT_EQ(j["differences"][1]["a"], 0x0049);
  EXPECT_EQ(j["differences"][1]["b"], 0x0041);
  const std::vector<std::string> text = DiffToText(d);
  EXPECT_NE(std::find(text.begin(), text.end(), "item 1 (Lever) moved: x 1001 -> 3584"),
            text.end());
  // The text lists one line per difference and ends with the count.
  EXPECT_EQ(text.back(), "6 differences.");
}

TEST_P(DiffTest, AnInsertedItemIsNotedAsAShift) {
  // b gets a new item at index 1: the later ones move up by one.
  Ttrlevel& l = b.level;
  // The item count grows by one, and the items are copied from the end down to index 2, so each
  // one is read before it is overwritten. Index 1 is left for a new item marked by x 77777.
  l.SetItemCount(l.numItems + 1);
  for (int i = l.numItems - 1; i > 1; --i) {
    l.items1[i] = l.items1[i - 1];
    l.items2[i] = l.items2[i - 1];
  }
  l.items1[1].x = l.items2[1].x = 77777;
  b.RebuildItemLists();
  const LevelDiff d = DiffLevels(a, b);
  // The diff notes the shift once and still compares by index, so the grown count shows as an item
  // added at the new last index, 4.
  ASSERT_EQ(d.notes.size(), 1u);
  EXPECT_EQ(d.notes[0],
            "items: 1 inserted at index 1 shift the later ones by 1; they are compared by index");
  EXPECT_EQ(Keys(d).count("items/added/@-1:4"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Games, DiffTest, ::testing::Values(kTR1, kTR2, kTR3, kTR4, kTRC));

TEST(Diff, FloorDataIsComparedByItsDecodedTexts) {
  Session a, b;
  // Both sessions get the same four floor data words except the last, so only the decoded trigger
  // text of the sector using word 1 can differ.
  for (Session* s : {&a, &b}) {
    edit_test::MakeLevel(*s, kTR2);
    Ttrlevel& l = s->level;
    l.SetFloorDataCount(4);
    // A trigger (end of list), setup word with the full mask, "Item" command 3 (last).
    l.floorData = {0, 0x8004, 0x3E00, static_cast<uint16_t>(0x8000 | (s == &b ? 2 : 3))};
    l.rooms[0].sectors[1].floorDataIndex = 1;
    s->Rebuild(edit_test::CatalogFile());
  }
  const LevelDiff d = DiffLevels(a, b);
  ASSERT_EQ(d.differences.size(), 1u);
  const Difference& x = d.differences[0];
  EXPECT_EQ(x.section, "floor data");
  EXPECT_EQ(x.room, 0);
  // Sector 1 of room 0 is reported as column 1, row 2.
  EXPECT_EQ(x.column, 1);
  EXPECT_EQ(x.row, 2);
  EXPECT_EQ(x.a["details"].back(), "Item-0-(3) - Gun");
  EXPECT_EQ(x.b["details"].back(), "Item-0-(2) - Door");
  const std::vector<std::string> text = DiffToText(d);
  EXPECT_EQ(text[0], "floor data room 0 sector (1,2) changed");
  EXPECT_NE(std::find(text.begin(), text.end(), "  + Item-0-(2) - Door"), text.end());
}

TEST(Diff, LevelsOfDifferentGamesDifferInTheirGameOnly) {
  Session a, b;
  edit_test::MakeLevel(a, kTR2);
  edit_test::MakeLevel(b, kTR3);
  // Levels of different games give a single "game" difference, and nothing else in them is
  // compared.
  const LevelDiff d = DiffLevels(a, b);
  ASSERT_EQ(d.differences.size(), 1u);
  EXPECT_EQ(d.differences[0].field, "game");
  EXPECT_EQ(d.differences[0].a, "TR2");
  EXPECT_EQ(d.differences[0].b, "TR3");
}

TEST(Diff, RealLevelsEqualThemselvesAndTheirUneditedSave) {
  const auto files = AllRealLevels();
  if (files.empty()) GTEST_SKIP() << "no real levels";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Session a, b, c;
    // Two opens of one file must be equal. A session loaded from an unedited save must be equal
    // too, and one z change to item 0 must give exactly one key.
    ASSERT_EQ(a.Open(path, RUVIK_CATALOG), 0);
    ASSERT_EQ(b.Open(path, RUVIK_CATALOG), 0);
    EXPECT_TRUE(DiffLevels(a, b).Equal());
    Reload(a, c, path, RUVIK_CATALOG);
    const LevelDiff d = DiffLevels(a, c);
    EXPECT_TRUE(d.Equal()) << DiffToText(d).front();
    // One real edit shows as exactly one difference.
    if (PlacedItemCount(c.level) > 0) {
      ASSERT_TRUE(ChangeItemZ(c, 0, 3).modified);
      EXPECT_EQ(Keys(DiffLevels(a, c)), std::multiset<std::string>{"items/moved/z@-1:0"});
    }
  }
}

TEST(Placements, ItemFieldsReadTheFormOfTheGame) {
  // Item fields follow each game's form: an ocb only from kTR4 on, and intensity2 only in kTR2.
  // Reading at the combined item count fails.
  for (const int code : {kTR1, kTR2, kTR4}) {
    SCOPED_TRACE(code);
    Session s;
    edit_test::MakeLevel(s, code);
    ItemFields f;
    ASSERT_TRUE(ReadItemFields(s, 2, f));
    EXPECT_EQ(f.objectId, 12);
    EXPECT_EQ(f.name, "Door");
    EXPECT_EQ(f.room, 0);
    EXPECT_EQ(f.x, 1002);
    EXPECT_EQ(f.y, -2002);
    EXPECT_EQ(f.z, 3002);
    EXPECT_EQ(f.angle, 0x1234);
    EXPECT_EQ(f.flags, 0x3E00);
    EXPECT_EQ(f.activationMask, 31);
    EXPECT_EQ(f.ocb.has_value(), code >= kTR4);
    if (code >= kTR4) {
      EXPECT_EQ(*f.ocb, 302);
    }
    EXPECT_EQ(f.intensity2.has_value(), code == kTR2);
    const auto j = ToJson(f);
    // Degrees are angle * 360 / 65536, and "ocb" appears in the JSON only when the game has it.
    EXPECT_EQ(j["degrees"], 0x1234 * 360.0 / 65536);
    EXPECT_EQ(j.contains("ocb"), code >= kTR4);
    EXPECT_FALSE(ReadItemFields(s, CombinedItemCount(s.level), f));
  }
  Session s;
  edit_test::MakeLevel(s, kTRC);
  // For kTRC, AllItemFields lists the placed items and then the AI objects, so the last entry is
  // an AI object.
  const auto all = AllItemFields(s);
  ASSERT_EQ(all.size(), size_t(edit_test::kItems + edit_test::kAiObjects));
  EXPECT_TRUE(all.back().ai);
  EXPECT_EQ(all.back().x, 5001);
  EXPECT_EQ(all.back().name, "Horse");
}

TEST(Placements, StaticFieldsAndAngles) {
  Session s;
  edit_test::MakeLevel(s, kTR3);
  const auto all = AllStaticFields(s.level);
  // The statics are listed room by room, for rooms with 2, 3 and 4 statics, so entry 3 is room 1's
  // static at index 1.
  ASSERT_EQ(all.size(), 2u + 3u + 4u);
  EXPECT_EQ(all[3].room, 1);
  EXPECT_EQ(all[3].index, 1);
  EXPECT_EQ(all[3].x, 512);
  EXPECT_EQ(all[3].objectId, 21);
  EXPECT_EQ(all[3].intensity2, 0x1234);
  const auto j = ToJson(all[3]);
  // Static angles use 16384 units per 90 degrees, so 0x100 gives 1.40625 degrees.
  EXPECT_EQ(j["degrees"], 90.0 * 0x100 / 16384);
  EXPECT_EQ(j["intensity"], 0x7FFF);
}

// ---- check ----

TEST(Check, FindsLevelFilesByExtensionInFolders) {
  // Folders are searched with their subfolders, and files are taken by extension without regard to
  // case, so "e.tr2.bak" is left out. A file named directly is kept whatever its extension and
  // follows the folder's files. A path that does not exist goes into `missing`.
  TempDir dir;
  std::filesystem::create_directories(dir.path + "/sub/deeper");
  for (const char* name : {"b.tr4", "a.TXT", "sub/c.PHD", "sub/deeper/d.Trc", "sub/e.tr2.bak"}) {
    WriteFile(dir.path + "/" + name, {1, 2, 3, 4});
  }
  std::vector<std::string> missing;
  const auto files =
      FindLevelFiles({dir.path, dir.path + "/a.TXT", dir.path + "/nothing"}, missing);
  const std::vector<std::string> expected = {dir.path + "/b.tr4", dir.path + "/sub/c.PHD",
                                             dir.path + "/sub/deeper/d.Trc", dir.path + "/a.TXT"};
  EXPECT_EQ(files, expected);
  EXPECT_EQ(missing, std::vector<std::string>{dir.path + "/nothing"});
}

TEST(Check, ReportsEachFileAndTheSameOnAnyNumberOfThreads) {
  TempDir dir;
  std::vector<std::string> files;
  // Seven sound fixture levels, one per code 1 to 7, are followed by a TR2 cut short by 40 bytes,
  // a file that starts with "RIFF" and a path that was never written. Each of the last three must
  // fail in its own way.
  for (int code = 1; code <= 7; ++code) {
    files.push_back(dir.path + "/level" + std::to_string(code) + fixture::FileName(code));
    WriteFile(files.back(), fixture::MakeLevel(code));
  }
  Bytes cut = fixture::MakeLevel(kTR2);
  cut.resize(cut.size() - 40);
  files.push_back(dir.path + "/cut.tr2");
  WriteFile(files.back(), cut);
  files.push_back(dir.path + "/riff.tr4");
  WriteFile(files.back(), {'R', 'I', 'F', 'F', 0, 0, 0, 0});
  files.push_back(dir.path + "/missing.phd");

  size_t calls = 0, last = 0;
  // The progress callback runs once per file with the full total, and the last call reports all
  // files done.
  const auto one = CheckLevelFiles(files, 1, [&](size_t done, size_t total) {
    ++calls;
    last = done;
    EXPECT_EQ(total, files.size());
  });
  EXPECT_EQ(calls, files.size());
  EXPECT_EQ(last, files.size());
  ASSERT_EQ(one.size(), files.size());
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(files[k]);
    EXPECT_EQ(one[k].status, CheckStatus::kSound);
    EXPECT_EQ(one[k].code, k + 1);
    EXPECT_EQ(one[k].rooms, fixture::Options{}.rooms);
    EXPECT_EQ(one[k].saveIdentical, true);
    EXPECT_TRUE(one[k].Ok());
  }
  EXPECT_EQ(one[7].status, CheckStatus::kDamaged);
  EXPECT_FALSE(one[7].damage.empty());
  EXPECT_FALSE(one[7].Ok());
  EXPECT_EQ(one[8].status, CheckStatus::kNotALevel);
  // A file that is not a level gets no save comparison, so saveIdentical stays empty.
  EXPECT_EQ(one[8].saveIdentical, std::nullopt);
  EXPECT_EQ(one[9].status, CheckStatus::kUnreadable);

  const auto j = CheckToJson(one);
  EXPECT_EQ(j["version"], kCheckJsonVersion);
  EXPECT_EQ(j["summary"]["files"], files.size());
  EXPECT_EQ(j["summary"]["ok"], 7);
  EXPECT_EQ(j["summary"]["damaged"], 1);
  EXPECT_EQ(j["summary"]["notALevel"], 1);
  EXPECT_EQ(j["summary"]["unreadable"], 1);
  EXPECT_EQ(CheckToText(one).back(), "10 files, 7 sound, 3 with problems");
  // The same JSON from 2, 3 and 16 jobs shows that the results keep the input order and do not
  // depend on the number of threads.
  for (const int jobs : {2, 3, 16}) {
    EXPECT_EQ(CheckToJson(CheckLevelFiles(files, jobs)), j) << jobs << " jobs";
  }
}

TEST(Check, RealLevelsAreSoundAndSaveByteIdentical) {
  const auto files = AllRealLevels();
  if (files.empty()) GTEST_SKIP() << "no real levels";
  std::vector<std::string> missing;
  const auto found = FindLevelFiles({RealLevelsDir()}, missing);
  EXPECT_EQ(found, files);  // every file but the README
  const auto results = CheckLevelFiles(found, 2);
  for (const CheckResult& r : results) EXPECT_TRUE(r.Ok()) << CheckToText({r}).front();
}

}  // namespace
