/*
 * Checks the exact-value edits: positions, angles in units or degrees, flags, activation mask,
 * intensities and OCB for items and AI objects, and position, angle and intensity for static
 * meshes. Most tests load a fixture level from bytes, set values, save it to memory and load the
 * result into a fresh Ttrlevel, so the values must survive each game's file format. A field a game
 * does not hold is refused with a message, nothing applied and the history left empty. Writing the
 * value already held applies but records nothing.
 */
#include "inspector/exact_edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

#include "inspector/edits.h"
#include "tests/inspector/edit_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_util.h"

using namespace ruvik;
using edit_test::kAiObjects;
using edit_test::kItems;
using edit_test::MakeLevel;

namespace {

// ---- angles ----

TEST(Angles, DegreesWithFourDecimalsReadBackToTheSameUnits) {
  // Every unit, printed as degrees to four decimals and parsed back, must give the same unit; one
  // unit is about 0.0055 degrees, so four decimals keep neighbours apart.
  for (int units = 0; units < 65536; ++units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", AngleDegrees(static_cast<uint16_t>(units)));
    ASSERT_EQ(AngleFromDegrees(std::stod(text)), units) << text;
  }
}

TEST(Angles, AnyNumberOfDegreesWraps) {
  struct Case {
    double degrees;
    uint16_t units;
  };
  // 65536 units make a turn, so 45 degrees is 8192 and -90 is 49152. 359.99 degrees is 65534.18
  // units and rounds to 65534. 720.5 wraps to 0.5 degrees, 91.02 units, giving 91. Infinity and
  // NaN give 0.
  for (const Case c :
       {Case{0, 0}, Case{45, 8192}, Case{90, 16384}, Case{180, 32768}, Case{-90, 49152},
        Case{360, 0}, Case{405, 8192}, Case{-720.0, 0}, Case{359.99, 65534}, Case{720.5, 91},
        Case{std::numeric_limits<double>::infinity(), 0},
        Case{std::numeric_limits<double>::quiet_NaN(), 0}}) {
    EXPECT_EQ(AngleFromDegrees(c.degrees), c.units) << c.degrees;
  }
  EXPECT_DOUBLE_EQ(AngleDegrees(8192), 45.0);
  EXPECT_DOUBLE_EQ(AngleDegrees(49152), 270.0);
}

// ---- items: exact values in every game, saved and loaded again ----

class ExactItemEdits : public ::testing::TestWithParam<int32_t> {
 protected:
  // Loads the game's fixture bytes under the file name for its version and rebuilds the session
  // from the test catalog.
  void SetUp() override {
    name = fixture::FileName(GetParam());
    ASSERT_EQ(LoadBytes(s.level, fixture::MakeLevel(GetParam()), name), 0);
    s.Rebuild(edit_test::CatalogFile());
  }
  // Saves the edited level to memory, loads it into a fresh level held in reloaded, and reads the
  // item from there.
  ItemValues Reloaded(int item) {
    const Bytes saved = s.level.SaveToMemory(name);
    reloaded = std::make_unique<Ttrlevel>();
    EXPECT_EQ(LoadBytes(*reloaded, saved, name), 0);
    return ReadItem(*reloaded, item);
  }
  std::string name;
  Session s;
  std::unique_ptr<Ttrlevel> reloaded;
};

TEST_P(ExactItemEdits, TypedValuesAreSavedAndLoadedAgain) {
  const bool tr4 = GetParam() >= kTR4;
  const bool tr1 = GetParam() <= kTR1Addon;
  ASSERT_TRUE(SetItemPosition(s, 1, Axis::kX, 1537).modified);
  ASSERT_TRUE(SetItemPosition(s, 1, Axis::kY, -77).modified);
  ASSERT_TRUE(SetItemPosition(s, 1, Axis::kZ, 123457).modified);
  ASSERT_TRUE(SetItemAngleDegrees(s, 1, 123.4567).modified);
  // The mask 0x15 lands in flag bits 9 to 13 as 0x15 << 9 = 0x2A00, checked below.
  ASSERT_TRUE(SetActivationMask(s, 1, 0x15).modified);
  ASSERT_TRUE(SetItemFlag(s, 1, kItemInvisible, true).modified);
  ASSERT_TRUE(SetItemFlag(s, 1, kItemClearBody, true).modified);
  ASSERT_TRUE(SetItemFlag(s, 1, kItemOneShot, true).modified);
  ASSERT_TRUE(SetItemIntensity(s, 1, 1, tr1 ? 0x1234 : 0x0FED).modified);
  // Only TR4 and TRC take the OCB. The second intensity is taken only by TR2 and TR3, since TR1
  // items hold a single word and TR4/TRC keep the OCB there.
  EXPECT_EQ(SetItemOcb(s, 1, -5).modified, tr4);
  EXPECT_EQ(SetItemIntensity(s, 1, 2, 0x0ABC).modified, !tr1 && !tr4);

  const ItemValues v = Reloaded(1);
  ASSERT_TRUE(v.valid);
  EXPECT_EQ(v.x, 1537);
  EXPECT_EQ(v.y, -77);
  EXPECT_EQ(v.z, 123457);
  EXPECT_EQ(v.angle, AngleFromDegrees(123.4567));
  // One unit is about 0.0055 degrees, so the nearest unit lies within 0.003 of the typed value.
  EXPECT_NEAR(AngleDegrees(v.angle), 123.4567, 0.003);
  EXPECT_EQ(v.activationMask, 0x15);
  EXPECT_EQ(v.flags & 0xFF00, 0x2A00 | kItemInvisible | kItemClearBody | kItemOneShot);
  EXPECT_EQ(v.intensity1, tr1 ? 0x1234 : 0x0FED);
  EXPECT_EQ(v.ocb, tr4 ? -5 : 0);
  EXPECT_EQ(v.intensity2, !tr1 && !tr4 ? 0x0ABC : 0);
  // The other item is untouched.
  EXPECT_EQ(Reloaded(0).x, ReadItem(s.level, 0).x);
  // Both forms agree on what both hold.
  // (Copies: the records are packed, and EXPECT_EQ binds references.)
  EXPECT_EQ(int32_t{s.level.items1[1].x}, int32_t{s.level.items2[1].x});
  EXPECT_EQ(uint16_t{s.level.items1[1].flags}, uint16_t{s.level.items2[1].flags});
  EXPECT_EQ(uint8_t{s.level.items1[1].angle[1]}, uint8_t{s.level.items2[1].angle[1]});
}

TEST_P(ExactItemEdits, EachEditUndoesAlone) {
  const ItemValues before = ReadItem(s.level, 0);
  // Two edits make two history steps; undo takes back only the angle and leaves x + 1.
  SetItemPosition(s, 0, Axis::kX, before.x + 1);
  SetItemAngle(s, 0, static_cast<uint16_t>(before.angle + 1));
  EXPECT_EQ(s.history.Size(), 2u);
  EXPECT_EQ(s.history.UndoName(), "Set Item Angle");
  const Change undo = UndoEdit(s);
  EXPECT_EQ(undo.item, 0);
  EXPECT_TRUE(undo.refresh & kRefreshItemInfo);
  EXPECT_EQ(ReadItem(s.level, 0).angle, before.angle);
  EXPECT_EQ(ReadItem(s.level, 0).x, before.x + 1);
  UndoEdit(s);
  EXPECT_EQ(ReadItem(s.level, 0).x, before.x);
  EXPECT_FALSE(s.history.IsModified());
}

TEST_P(ExactItemEdits, TheValueAlreadyHeldRecordsNothing) {
  const ItemValues v = ReadItem(s.level, 0);
  // Each command writes the value item 0 already holds; degrees plus 360 wrap to the same units.
  const std::vector<std::function<Change()>> same = {
      [&] { return SetItemPosition(s, 0, Axis::kX, v.x); },
      [&] { return SetItemPosition(s, 0, Axis::kY, v.y); },
      [&] { return SetItemPosition(s, 0, Axis::kZ, v.z); },
      [&] { return SetItemAngle(s, 0, v.angle); },
      [&] { return SetItemAngleDegrees(s, 0, AngleDegrees(v.angle) + 360); },
      [&] { return SetItemFlags(s, 0, v.flags); },
      [&] { return SetActivationMask(s, 0, v.activationMask); },
      [&] { return SetItemFlag(s, 0, kItemInvisible, v.flags & kItemInvisible); },
      [&] { return SetItemIntensity(s, 0, 1, v.intensity1); },
  };
  for (size_t k = 0; k < same.size(); ++k) {
    const Change c = same[k]();
    EXPECT_TRUE(c.applied) << k;
    EXPECT_FALSE(c.modified) << k;
  }
  EXPECT_EQ(s.history.Size(), 0u);
  EXPECT_FALSE(s.history.IsModified());
  // The saved bytes equal the fixture's, so nothing was written even though each command applied.
  EXPECT_EQ(s.level.SaveToMemory(name), fixture::MakeLevel(GetParam()));
}

TEST_P(ExactItemEdits, NoTargetDoesNothing) {
  // CombinedItemCount is one past the last item or AI object.
  for (int item : {-1, CombinedItemCount(s.level), 1 << 20}) {
    EXPECT_FALSE(SetItemPosition(s, item, Axis::kX, 5).applied);
    EXPECT_FALSE(SetItemOcb(s, item, 5).applied);
    EXPECT_FALSE(SetItemFlags(s, item, 0x100).applied);
    EXPECT_FALSE(DeleteItem(s, item).applied);
  }
  EXPECT_EQ(s.history.Size(), 0u);
  Session closed;
  EXPECT_FALSE(SetItemAngle(closed, 0, 5).applied);
  EXPECT_FALSE(SetStaticPosition(closed, 0, 0, Axis::kX, 5).applied);
}

INSTANTIATE_TEST_SUITE_P(Games, ExactItemEdits,
                         ::testing::Values(kTR1, kTR1Addon, kTR2, kTR3, kTR4, kTRC),
                         [](const auto& p) {
                           return std::string(GameName(p.param)) + std::to_string(p.param);
                         });

// ---- fields a game does not hold ----

struct MissingCase {
  int32_t version;
  bool ai;  // the first AI object instead of item 0
  ItemField field;
  const char* why;  // "" when held
};

class MissingFields : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingFields, RefusedWithTheReasonAndNothingChanges) {
  const MissingCase m = GetParam();
  Session s;
  MakeLevel(s, m.version);
  // The AI case uses combined index kItems, the first AI object.
  const int item = m.ai ? kItems : 0;
  EXPECT_EQ(ItemFieldMissing(s.level, item, m.field), m.why);
  // An empty reason means the field is held, and nothing more is checked.
  if (*m.why == 0) return;
  // The first kItems records of items1 as bytes, compared after the refused write.
  const Bytes items1(reinterpret_cast<const uint8_t*>(s.level.items1.data()),
                     reinterpret_cast<const uint8_t*>(s.level.items1.data() + kItems));
  Change c;
  if (m.field == ItemField::kOcb) c = SetItemOcb(s, item, 77);
  if (m.field == ItemField::kIntensity1) c = SetItemIntensity(s, item, 1, 77);
  if (m.field == ItemField::kIntensity2) c = SetItemIntensity(s, item, 2, 77);
  EXPECT_FALSE(c.applied);
  EXPECT_FALSE(c.modified);
  EXPECT_EQ(c.message, m.why);
  EXPECT_EQ(s.history.Size(), 0u);
  EXPECT_EQ(Bytes(reinterpret_cast<const uint8_t*>(s.level.items1.data()),
                  reinterpret_cast<const uint8_t*>(s.level.items1.data() + kItems)),
            items1);
}

const char kNoOcb[] = "The first three games keep no OCB in their items.";
const char kAi[] = "AI objects hold no intensity.";
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingFields,
    ::testing::Values(
        MissingCase{kTR1, false, ItemField::kOcb, kNoOcb},
        MissingCase{kTR2, false, ItemField::kOcb, kNoOcb},
        MissingCase{kTR3, false, ItemField::kOcb, kNoOcb},
        MissingCase{kTR4, false, ItemField::kOcb, ""}, MissingCase{kTRC, true, ItemField::kOcb, ""},
        MissingCase{kTR4, true, ItemField::kIntensity1, kAi},
        MissingCase{kTRC, true, ItemField::kIntensity2, kAi},
        MissingCase{kTR1, false, ItemField::kIntensity2,
                    "The first game's items hold a single intensity word."},
        MissingCase{kTR4, false, ItemField::kIntensity2,
                    "The fourth and fifth games keep the OCB in this word; change it as the OCB."},
        MissingCase{kTR3, false, ItemField::kIntensity2, ""},
        MissingCase{kTR1, false, ItemField::kFlags, ""},
        MissingCase{kTR4, true, ItemField::kAngle, ""}));

TEST(WeatherWord, OnlyTheFifthGameStoresIt) {
  // TR1 to TR4 refuse the weather with a message and read it as 0; TRC gives no reason and takes
  // it.
  for (int32_t version : {kTR1, kTR2, kTR3, kTR4}) {
    Session s;
    MakeLevel(s, version);
    const Change c = SetWeather(s, 1);
    EXPECT_FALSE(c.applied);
    EXPECT_FALSE(c.modified);
    EXPECT_EQ(c.message, "Only fifth-game levels (.trc) store the weather.");
    EXPECT_EQ(Weather(s.level), 0);
    EXPECT_FALSE(s.history.IsModified());
  }
  Session s;
  MakeLevel(s, kTRC);
  EXPECT_EQ(WeatherMissing(s.level), "");
  EXPECT_TRUE(SetWeather(s, 1).modified);
}

TEST(ChangeOcb, TheFirstThreeGamesSayWhy) {
  Session s;
  MakeLevel(s, kTR3);
  // ChangeItemOcb gives the same reason the MissingFields table expects for TR3.
  const Change c = ChangeItemOcb(s, 0, 5);
  EXPECT_FALSE(c.applied);
  EXPECT_EQ(c.message, kNoOcb);
}

// ---- AI objects ----

TEST(AiObjects, ExactValuesFlagsAndAngleForm) {
  Session s;
  MakeLevel(s, kTR4);
  // Combined index kItems + 1 is AI object 1.
  const int ai = kItems + 1;
  AiObject& a = s.level.aiObjects[1];
  // The high byte 0xAB of the AI flags must survive every edit below.
  a.flags = 0xAB00;
  a.angle = -16384;
  // The signed angle -16384 reads as 49152 units.
  EXPECT_EQ(ReadItem(s.level, ai).angle, 49152);
  ASSERT_TRUE(SetItemPosition(s, ai, Axis::kZ, -9).modified);
  ASSERT_TRUE(SetItemOcb(s, ai, -300).modified);
  ASSERT_TRUE(SetActivationMask(s, ai, 0x1F).modified);
  ASSERT_TRUE(SetItemFlag(s, ai, kItemClearBody, true).modified);
  ASSERT_TRUE(SetItemAngle(s, ai, 40000).modified);
  EXPECT_EQ(a.z, -9);
  EXPECT_EQ(a.ocb, -300);
  // The mask 0x1F lands in bits 1 to 5 (0x3E) and ClearBody in 0x80 of the low byte. ReadItem
  // moves that low byte up, giving 0xBE00, where items keep these bits.
  EXPECT_EQ(a.flags, 0xAB00 | 0x3E | 0x80);  // the high byte is kept
  // 40000 is stored as the int16 -25536 and reads back as 40000.
  EXPECT_EQ(a.angle, static_cast<int16_t>(40000));
  const ItemValues v = ReadItem(s.level, ai);
  EXPECT_TRUE(v.aiObject);
  EXPECT_EQ(v.flags, 0xBE00);
  EXPECT_EQ(v.activationMask, 0x1F);
  EXPECT_EQ(v.angle, 40000);
  // Item records are untouched.
  EXPECT_EQ(s.level.items2[kItems - 1].x, 1000 + kItems - 1);
  // Five undos take back the five recorded edits in turn.
  for (int k = 0; k < 5; ++k) UndoEdit(s);
  EXPECT_EQ(a.flags, 0xAB00);
  EXPECT_EQ(a.angle, -16384);
  EXPECT_EQ(a.ocb, 0);
}

// ---- static meshes ----

class ExactStaticEdits : public ::testing::TestWithParam<int32_t> {};

TEST_P(ExactStaticEdits, TheFormTheGameKeepsIsSavedAndLoadedAgain) {
  const std::string name = fixture::FileName(GetParam());
  const bool tr1 = GetParam() <= kTR1Addon;
  Session s;
  ASSERT_EQ(LoadBytes(s.level, fixture::MakeLevel(GetParam()), name), 0);
  s.Rebuild(edit_test::CatalogFile());
  // Room 1 gets a second static, zero-filled, to edit.
  s.level.rooms[1].SetStaticCount(2);
  // Static 0 is read before the edits to show that they leave it alone.
  const StaticValues first = ReadStatic(s.level, 1, 0);
  ASSERT_TRUE(SetStaticPosition(s, 1, 1, Axis::kX, 2049).modified);
  ASSERT_TRUE(SetStaticPosition(s, 1, 1, Axis::kY, -300).modified);
  ASSERT_TRUE(SetStaticPosition(s, 1, 1, Axis::kZ, 77).modified);
  ASSERT_TRUE(SetStaticAngleDegrees(s, 1, 1, 270).modified);
  ASSERT_TRUE(SetStaticIntensity(s, 1, 1, 1, 0x4321).modified);
  const Change two = SetStaticIntensity(s, 1, 1, 2, 0x1111);
  // TR1 refuses the second intensity with its message; the other games take it.
  EXPECT_EQ(two.modified, !tr1);
  EXPECT_EQ(two.message, tr1 ? "The first game's static meshes hold a single intensity word." : "");
  // 270 degrees is already 49152 units, so this write records nothing.
  EXPECT_FALSE(SetStaticAngle(s, 1, 1, 49152).modified);

  const Bytes saved = s.level.SaveToMemory(name);
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, saved, name), 0);
  const StaticValues v = ReadStatic(l, 1, 1);
  ASSERT_TRUE(v.valid);
  EXPECT_EQ(v.x, 2049);
  EXPECT_EQ(v.y, -300);
  EXPECT_EQ(v.z, 77);
  EXPECT_EQ(v.angle, 49152);
  EXPECT_EQ(v.intensity1, 0x4321);
  EXPECT_EQ(v.intensity2, tr1 ? 0 : 0x1111);
  EXPECT_EQ(ReadStatic(l, 1, 0).x, first.x);
  EXPECT_EQ(ReadStatic(l, 1, 0).angle, first.angle);
  // Only two statics exist, so index 2 neither reads nor takes an edit.
  EXPECT_FALSE(ReadStatic(l, 1, 2).valid);
  EXPECT_FALSE(SetStaticPosition(s, 1, 2, Axis::kX, 1).applied);
}

INSTANTIATE_TEST_SUITE_P(Games, ExactStaticEdits, ::testing::Values(kTR1, kTR2, kTR3, kTR4, kTRC),
                         [](const auto& p) {
                           return std::string(GameName(p.param)) + std::to_string(p.param);
                         });

TEST(DuplicateStatic, AFullRoomStatesItsRealCount) {
  Session s;
  MakeLevel(s, kTR2);
  // 52 statics is above the limit; the message must state the count held, not the limit.
  s.level.rooms[0].SetStaticCount(52);
  const Change c = DuplicateStatic(s, 0, 0);
  EXPECT_FALSE(c.applied);
  EXPECT_EQ(c.message,
            "This room already holds 52 static meshes; a room holds at most 50: no copy was made.");
  EXPECT_EQ(s.level.rooms[0].numStatics, 52);
}

}  // namespace
