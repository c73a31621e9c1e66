// Vertex colours of rooms, static meshes and items per game.
#include "scene/lighting.h"

#include <gtest/gtest.h>

namespace ruvik {
namespace {

// Values 0 to 4096 are expected at full brightness 255, 6144 at 127 and 8191 at 0. The
// out-of-range values -1 and 8192 also give 255.
TEST(Lighting, ThirteenBitIntensityIsBrightAtZeroNeutralAtHalfDarkAtTheTop) {
  struct Case {
    int32_t value;
    uint8_t grey;
  } cases[] = {{0, 255}, {4096, 255}, {6144, 127}, {8191, 0}, {-1, 255}, {8192, 255}};
  for (const Case& c : cases) EXPECT_EQ(ShadeOf13BitIntensity(c.value), c.grey) << c.value;
}

// 0x4210 holds 16 in each of its three five-bit fields, and 0x7C00 sets only the top field, which
// comes out as red.
TEST(Lighting, FifteenAndThirtyTwoBitColoursAreDoubled) {
  EXPECT_EQ(ColourOf15BitWord(0x4210), (LightColour{255, 255, 255}));  // the editors' neutral
  EXPECT_EQ(ColourOf15BitWord(0x7C00), (LightColour{255, 0, 0}));
  EXPECT_EQ(ColourOf15BitWord(0x0008), (LightColour{0, 0, 131}));
  // The bytes are blue, green, red, alpha. Red 64 doubles to 128, green 200 would double to 400
  // and stops at 255, and blue 10 doubles to 20.
  const uint8_t bgra[4] = {10, 200, 64, 255};
  EXPECT_EQ(ColourOf32BitBgra(bgra), (LightColour{128, 255, 20}));
}

// One vertex carries every stored form. Up to TR2 the 13-bit grey 6144 is used; TR3 gives the red
// 15-bit word as 127 and TR4 as 255; TRC doubles the red byte 100 to 200.
TEST(Lighting, RoomVertexColourFollowsEachGamesForm) {
  troom room;
  room.SetVertexCount(1);
  room.vertices8[0].lighting = 6144;
  room.vertices12[0].lighting1 = 6144;
  room.vertices12[0].lighting2 = 0x7C00;  // red
  const uint8_t bgra[4] = {0, 0, 100, 255};
  std::copy(bgra, bgra + 4, room.vertices28[0].colour);
  room.SetLayerCount(1);
  struct Case {
    int32_t version;
    LightColour want;
  } cases[] = {{kTR1, {127, 127, 127}}, {kTR1Addon, {127, 127, 127}}, {kTR2, {127, 127, 127}},
               {kTR3, {127, 0, 0}},     {kTR4, {255, 0, 0}},          {kTRC, {200, 0, 0}}};
  for (const Case& c : cases) EXPECT_EQ(RoomVertexColour(room, 0, c.version), c.want) << c.version;
  // Vertex 1 lies past the single vertex and yields the default colour.
  EXPECT_EQ(RoomVertexColour(room, 1, kTR4), LightColour{});
}

TEST(Lighting, StaticMeshesAndItemsUseTheirStoredIntensity) {
  Ttrlevel level;
  level.LevelVersion = kTR2;
  level.numRooms = 1;
  level.rooms.resize(1);
  troom& room = level.rooms[0];
  room.SetStaticCount(1);
  room.statics20[0].intensity1 = 6144;
  room.ambient1[0] = uint8_t(8191 & 0xFF);
  room.ambient1[1] = uint8_t(8191 >> 8);
  EXPECT_EQ(StaticMeshColour(room, 0, kTR2), (LightColour{127, 127, 127}));
  room.statics20[0].intensity1 = 0x4210;
  EXPECT_EQ(StaticMeshColour(room, 0, kTR4), (LightColour{255, 255, 255}));
  EXPECT_EQ(StaticMeshColour(room, 1, kTR4), LightColour{});

  level.numItems = 2;
  level.items2.resize(2);
  level.items2[0].intensity1[0] = uint8_t(6144 & 0xFF);
  level.items2[0].intensity1[1] = uint8_t(6144 >> 8);
  level.items2[1].intensity1[0] = level.items2[1].intensity1[1] = 0xFF;  // none: room ambient
  EXPECT_EQ(ItemColour(level, 0), (LightColour{127, 127, 127}));
  // With no intensity of its own, the item takes the room ambient 8191, which the 13-bit scale
  // shows as black.
  EXPECT_EQ(ItemColour(level, 1), (LightColour{0, 0, 0}));
  level.LevelVersion = kTR4;
  // In TR4 the item gets the default colour, whatever it stores.
  EXPECT_EQ(ItemColour(level, 0), LightColour{});
}

}  // namespace
}  // namespace ruvik
