// Scripted edits: a JSON patch applies whole through the edit commands, or
// changes nothing and names the entry at fault.
#include "inspector/patch.h"

#include <gtest/gtest.h>

#include "inspector/edits.h"
#include "inspector/exact_edits.h"
#include "inspector/placements.h"
#include "tests/inspector/edit_fixture.h"

namespace {

using namespace ruvik;
using Json = nlohmann::json;

// The whole level is serialised to bytes, so a failed patch can be shown to leave the file
// unchanged. The same ".trc" name is passed for every game code.
Bytes Saved(Session& s) { return s.level.SaveToMemory("x" + std::string(".trc")); }

TEST(Patch, AnItemsJsonEntryWithOpSetIsAnEditThatChangesWhatDiffers) {
  for (const int code : {kTR1, kTR2, kTR3, kTR4, kTRC}) {
    SCOPED_TRACE(code);
    Session s;
    edit_test::MakeLevel(s, code);
    // Every entry as printed, unchanged: a valid patch that edits nothing.
    Json patch = Json::array();
    // Each item's printed JSON, reparsed and tagged with op "set", matches the level exactly. So
    // applying it must count no edits and leave nothing to undo.
    for (const ItemFields& f : AllItemFields(s)) {
      Json entry = Json::parse(ToJson(f).dump());
      entry["op"] = "set";
      patch.push_back(entry);
    }
    PatchResult r = ApplyPatch(s, patch);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.edits, 0);
    EXPECT_FALSE(s.history.CanUndo());
    // The same entry with values changed sets them.
    Json& e = patch[1];
    // Only entry 1 is changed; its other fields still carry their printed values, so y stays at
    // the fixture's -2001.
    e["x"] = 4096;
    e["degrees"] = 90.0;
    e["activationMask"] = 5;
    e["oneShot"] = true;
    if (code >= kTR4) e["ocb"] = -7;
    r = ApplyPatch(s, patch);
    ASSERT_TRUE(r.ok) << r.error;
    // 90 degrees reads back as angle 16384, a quarter of 65536. activationMask 5 and oneShot both
    // land in flags: 5 shows as 0x0A00, five shifted up nine bits. Together they count as one
    // edit, giving x, angle and flags (3), plus ocb from kTR4 on (4).
    const ItemValues v = ReadItem(s.level, 1);
    EXPECT_EQ(v.x, 4096);
    EXPECT_EQ(v.y, -2001);
    EXPECT_EQ(v.angle, 16384);
    EXPECT_EQ(v.activationMask, 5);
    EXPECT_EQ(v.flags, 0x0A00 | kItemOneShot);
    if (code >= kTR4) {
      EXPECT_EQ(v.ocb, -7);
    }
    EXPECT_EQ(r.edits, code >= kTR4 ? 4 : 3);
  }
}

TEST(Patch, EveryOpThroughTheEditCommands) {
  Session s;
  edit_test::MakeLevel(s, kTRC);
  const int items = CombinedItemCount(s.level);
  // Entries apply in order, and each index names the list as the earlier entries left it. So the
  // "set" of index 5 comes after a duplicate has added an item, and the "delete" comes after that.
  const Json patch = Json::parse(R"([
    {"op": "set-static", "room": 1, "index": 2, "x": 100, "y": -200, "z": 300, "angle": 8192,
     "intensity": 9, "intensity2": 10, "objectId": 33},
    {"op": "duplicate", "index": 0},
    {"op": "duplicate-static", "room": 2, "index": 0},
    {"op": "room-flags", "room": 0, "water": false, "sky": true},
    {"op": "weather", "weather": "snowing"},
    {"op": "set", "index": 5, "x": 12345, "ocb": 3},
    {"op": "delete", "index": 1}
  ])");
  const PatchResult r = ApplyPatch(s, patch);
  ASSERT_TRUE(r.ok) << r.error;
  const StaticValues st = ReadStatic(s.level, 1, 2);
  EXPECT_EQ(st.objectId, 33);
  EXPECT_EQ(st.x, 100);
  EXPECT_EQ(st.y, -200);
  EXPECT_EQ(st.z, 300);
  EXPECT_EQ(st.angle, 8192);
  EXPECT_EQ(st.intensity1, 9);
  EXPECT_EQ(st.intensity2, 10);
  EXPECT_EQ(s.level.rooms[2].numStatics, 5);
  EXPECT_EQ(s.level.rooms[0].flags & 0xFF, 0x48);
  // The weather name "snowing" reads back as the value 2.
  EXPECT_EQ(Weather(s.level), 2);
  // Duplicated, then one deleted: the count is back, and index 5 (an AI
  // object after the copy) moved down to 4.
  EXPECT_EQ(CombinedItemCount(s.level), items);
  EXPECT_EQ(ReadItem(s.level, 4).x, 12345);
  EXPECT_TRUE(ReadItem(s.level, 4).aiObject);
  EXPECT_EQ(ReadItem(s.level, 4).ocb, 3);
  EXPECT_EQ(r.edits, 14);  // 7 static fields, 2 copies, water, weather, x and OCB, delete
}

// An entry of -1 marks a fault in the patch as a whole rather than in one entry. Errors are
// matched by their start only, so texts ending in ": " fix just the prefix, as for an ocb on TR3
// or a numeric weather.
TEST(Patch, AFaultyPatchChangesNothingAndNamesTheEntry) {
  const struct {
    int code;
    const char* patch;
    int entry;
    const char* error;
  } cases[] = {
      {kTR4, R"({"op": "set"})", -1, "a patch is a JSON array of edit objects"},
      {kTR4, R"([{"op": "set", "index": 0, "x": 1}, 5])", 1,
       "patch[1]: an edit is a JSON object, got 5"},
      {kTR4, R"([{"index": 0}])", 0, "patch[0]: missing \"op\""},
      {kTR4, R"([{"op": "move", "index": 0}])", 0, "patch[0]: unknown op \"move\""},
      {kTR4, R"([{"op": "set", "index": 0, "x": 1}, {"op": "set", "index": 99, "x": 1}])", 1,
       "patch[1] (set): item 99 does not exist (the item list holds 6 entries)"},
      {kTR4, R"([{"op": "set", "index": 0, "colour": 1}])", 0,
       "patch[0] (set): unknown field \"colour\""},
      {kTR4, R"([{"op": "set", "index": 0, "x": "far"}])", 0,
       "patch[0] (set): x: expected a whole number, got \"far\""},
      {kTR4, R"([{"op": "set", "index": 0, "x": 1.5}])", 0,
       "patch[0] (set): x: expected a whole number, got 1.5"},
      {kTR4, R"([{"op": "set", "index": 0, "activationMask": 32}])", 0,
       "patch[0] (set): activationMask: 32 is out of range (0 to 31)"},
      {kTR4, R"([{"op": "set", "index": 0, "room": 3}])", 0,
       "patch[0] (set): room: 3 is out of range (0 to 2)"},
      {kTR4, R"([{"op": "set", "index": 0, "angle": 1, "degrees": 90}])", 0,
       "patch[0] (set): angle and degrees name different angles"},
      {kTR4, R"([{"op": "set", "index": 0, "flags": 1}])", 0,
       "patch[0] (set): flags: only bits 8 to 15 can be changed"},
      {kTR4, R"([{"op": "set", "index": 4, "room": 1}])", 0,
       "patch[0] (set): room: an AI object's room cannot be changed"},
      {kTR3, R"([{"op": "set", "index": 0, "ocb": 1}])", 0, "patch[0] (set): ocb: "},
      {kTR4, R"([{"op": "weather", "weather": 1}])", 0, "patch[0] (weather): "},
      {kTRC, R"([{"op": "weather", "weather": "foggy"}])", 0,
       "patch[0] (weather): weather: \"foggy\" is not normal, raining or snowing"},
      {kTR4, R"([{"op": "set-static", "room": 0, "index": 2}])", 0,
       "patch[0] (set-static): room 0 has no static 2 (it holds 2)"},
      {kTR4, R"([{"op": "room-flags", "room": 0}])", 0, "patch[0] (room-flags): names no flag"},
      {kTR4, R"([{"op": "duplicate", "index": 5}])", 0,
       "patch[0] (duplicate): an AI object cannot be duplicated"},
  };
  // Each case gets a fresh session and compares the saved bytes before and after. In the case with
  // a valid entry 0 and a faulty entry 1, even the valid entry must leave no change and no undo
  // step.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    Session s;
    edit_test::MakeLevel(s, c.code);
    const Bytes before = Saved(s);
    const PatchResult r = ApplyPatchText(s, c.patch);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.entry, c.entry);
    // rfind at position 0 returns 0 only when the message begins with the expected text.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    EXPECT_EQ(r.edits, 0);
    EXPECT_EQ(Saved(s), before);
    EXPECT_FALSE(s.history.CanUndo());
  }
  Session s;
  edit_test::MakeLevel(s, kTR2);
  // Text cut off mid-object fails to parse and is reported through the same result, with a "not
  // valid JSON: " prefix.
  const PatchResult r = ApplyPatchText(s, "[{\"op\": \"set\", \"index\": 0,");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.rfind("not valid JSON: ", 0), 0u) << r.error;
}

}  // namespace
