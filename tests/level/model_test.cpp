#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "level/trlevel.h"

using namespace ruvik;

namespace {

TEST(Model, GenerationFromSignatureAndName) {
  struct Case {
    uint32_t signature;
    const char* name;
    int32_t code;
  } cases[] = {
      {kSigTR1, "LEVEL1.PHD", kTR1},  {kSigTR1, "x/unfinished.TUB", kTR1Addon},
      {kSigTR1, "a.tub", kTR1Addon},  {kSigTR2, "wall.tr2", kTR2},
      {kSigTR2, "gold.TRG", kTR2Trg}, {kSigTR3a, "jungle.tr2", kTR3},
      {kSigTR3b, "x.TR2", kTR3},      {kSigTR4, "karnak.tr4", kTR4},
      {kSigTR4b, "demo.tr4", kTR4},   {kSigTR4, "rich1.TRC", kTRC},
      {kSigTR4, "a.trc", kTRC},       {0x12345678, "a.tr4", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DecideLevelVersion(c.signature, c.name), c.code) << c.name;
  EXPECT_STREQ(GameName(kTR1Addon), "TR1");
  EXPECT_STREQ(GameName(kTRC), "TRC");
  EXPECT_STREQ(GameName(0), "");
}

TEST(Model, SizingKeepsCountsAndFormsTogether) {
  Ttrlevel l;
  l.SetRoomCount(3);
  troom& r = l.rooms[1];
  r.SetVertexCount(5);
  r.vertices8[4].x = 9;
  r.SetVertexCount(10);
  EXPECT_EQ(r.vertices8[4].x, 9);  // kept
  EXPECT_EQ(r.vertices12.size(), 10u);
  EXPECT_EQ(r.vertices28.size(), 10u);
  EXPECT_EQ(r.vertices8[9].x, 0);  // zero-filled
  r.SetSectorCount(3, 4);
  EXPECT_EQ(r.sectors.size(), 12u);
  l.SetItemCount(4);
  EXPECT_EQ(l.items1.size(), 4u);
  EXPECT_EQ(l.items2.size(), 4u);
  l.SetBoxCount(2);
  EXPECT_EQ(l.boxes1.size(), 2u);
  EXPECT_EQ(l.boxes2.size(), 2u);
  l.SetZoneCount(2);
  for (const auto& z : l.zones) EXPECT_EQ(z.size(), 2u);
  l.SetFloorDataCount(-5);  // a negative count sizes nothing
  EXPECT_TRUE(l.floorData.empty());
  // Cinematic frames for TR1-TR3, AI objects for TR4/TRC, one count.
  l.LevelVersion = kTR2;
  l.SetAiObjectCount(2);
  EXPECT_EQ(l.cinematicFrames.size(), 2u);
  l.LevelVersion = kTRC;
  l.SetAiObjectCount(3);
  EXPECT_EQ(l.aiObjects.size(), 3u);
  EXPECT_EQ(l.numAiObjects, 3);
}

TEST(Model, ItemFormsAreMappedByteByByte) {
  Ttrlevel l;
  l.SetItemCount(1);
  l.items1[0] = Item1{7, 2, 100, -200, 300, {0x11, 0x22}, {0x33, 0x44}, 0x3E01};
  l.SyncItemsFrom1();
  const Item2& b = l.items2[0];
  EXPECT_EQ(b.objectId, 7);
  EXPECT_EQ(b.y, -200);
  EXPECT_EQ(b.angle[1], 0x22);
  EXPECT_EQ(b.intensity1[0], 0x33);
  EXPECT_EQ(b.intensity1[1], 0);
  EXPECT_EQ(b.intensity2[0], 0x44);
  EXPECT_EQ(b.intensity2[1], 0);
  EXPECT_EQ(b.flags, 0x3E01);
  l.items2[0].intensity2[0] = 0x55;
  l.SyncItemsFrom2();
  EXPECT_EQ(l.items1[0].intensity[1], 0x55);
  l.numItems = 10;  // a count beyond the arrays is not followed
  l.SyncItemsFrom1();
  l.SyncItemsFrom2();
}

TEST(Model, FindAndAddVertex) {
  Ttrlevel l;
  troom r;
  EXPECT_EQ(l.FindVertex(r, 1, 2, 3), 0);
  l.AddVertex(r, 1, 2, 3, 0x80);
  l.AddVertex(r, 4, 5, 6, 0x20);
  EXPECT_EQ(l.FindVertex(r, 4, 5, 6), 2);
  EXPECT_EQ(r.vertices8[0].lighting >> 8 & 0xFF, 0x80);
  EXPECT_EQ(r.vertices12[1].x, 4);
  // Adding an existing vertex averages its shade with the one held.
  l.AddVertex(r, 1, 2, 3, 0x10);
  EXPECT_EQ(r.numVertices, 2);
  EXPECT_EQ(r.vertices8[0].lighting >> 8 & 0xFF, 0x48);
  l.AddVertex(r, 1, 2, 3, 0xFF);  // no overflow
  EXPECT_EQ(r.vertices8[0].lighting >> 8 & 0xFF, (0x48 + 0xFF) / 2);
  // A full room takes no more vertices.
  troom full;
  full.SetVertexCount(kMaxRoomVertices);
  for (int i = 0; i < kMaxRoomVertices; ++i) full.vertices8[i].x = static_cast<int16_t>(i + 1);
  l.AddVertex(full, -1, -1, -1, 0);
  EXPECT_EQ(full.numVertices, kMaxRoomVertices);
}

RoomVertex28 V(float x, float y, float z) {
  return RoomVertex28{x, y, z, 0, 0, 0, {8, 16, 248, 255}};
}

TEST(Model, TrcMergeSharesVerticesAndRemapsFaces) {
  Ttrlevel l;
  troom r;
  r.SetLayerCount(2);
  r.layerBlocks.vertices[0] = {V(0, 0, 0), V(1024, 0, 0), V(1024.9f, 0, 1024), V(0, 0, 1024)};
  r.layerBlocks.vertices[1] = {V(1024, 0, 1024), V(2048, -0.5f, 1024), V(2048, 0, 2048)};
  r.layerBlocks.rectangles[0] = {RoomRect12{{0, 1, 2, 3}, 5, 0x10}};
  r.layerBlocks.triangles[1] = {RoomTri10{{0, 1, 2}, 6, 0x20}};
  l.MergeTrcLayers(r);
  EXPECT_EQ(r.numVertices, 6);     // (1024.9, 0, 1024) truncates to the shared corner
  EXPECT_EQ(r.vertices8[4].y, 0);  // -0.5 truncates toward zero
  ASSERT_EQ(r.numTriangles, 1);
  EXPECT_EQ(r.triangles8[0].vertices[0], 2);
  EXPECT_EQ(r.triangles10[0].effects, 0x20);
  EXPECT_EQ(r.rectangles10[0].texture, 5);
  // The colour becomes the 15-bit second lighting word.
  EXPECT_EQ(r.vertices12[0].lighting2, ((248 >> 3) << 10) | ((16 >> 3) << 5) | (8 >> 3));
}

TEST(Model, TrcMergeNeverLeavesTheArrays) {
  Ttrlevel l;
  troom r;
  r.SetLayerCount(1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  r.layerBlocks.vertices[0] = {V(0, 0, 0), V(nan, 1e30f, -1e30f), V(70000, 0, 0)};
  // Corners past the layer's three vertices: the faces are dropped.
  r.layerBlocks.rectangles[0] = {RoomRect12{{0, 1, 2, 3}, 0, 0}, RoomRect12{{0, 1, 2, 2}, 0, 0}};
  r.layerBlocks.triangles[0] = {RoomTri10{{0, 1, 9}, 0, 0}};
  l.MergeTrcLayers(r);
  EXPECT_EQ(r.numVertices, 2);  // coordinates without an integer become 0: the first vertex
  EXPECT_EQ(r.vertices8[1].x, static_cast<int16_t>(70000 & 0xFFFF));
  EXPECT_EQ(r.numRectangles, 1);
  EXPECT_EQ(r.numTriangles, 0);

  // More layer vertices and faces than a room holds: capped, faces on
  // vertices that found no room place are dropped.
  troom big;
  big.SetLayerCount(1);
  auto& vs = big.layerBlocks.vertices[0];
  for (int i = 0; i < 2000; ++i) vs.push_back(V(float(i), 0, 0));
  for (int i = 0; i < 2500; ++i)
    big.layerBlocks.rectangles[0].push_back(RoomRect12{{0, 1, 2, 3}, 0, 0});
  for (int i = 0; i < 2600; ++i)
    big.layerBlocks.triangles[0].push_back(RoomTri10{{0, 1, uint16_t(1400 + i % 200)}, 0, 0});
  l.MergeTrcLayers(big);
  EXPECT_EQ(big.numVertices, kMaxRoomVertices);
  EXPECT_EQ(big.numRectangles, kMaxRoomRectangles);
  EXPECT_EQ(big.numTriangles, kMaxRoomTriangles);
  for (const auto& t : big.triangles8)
    for (uint16_t c : t.vertices) EXPECT_LT(c, kMaxRoomVertices);
}

TEST(Model, AnimatedTextureRanges) {
  Ttrlevel l;
  l.SetObjectTextureCount(6);
  l.objectTextures[5].AnimRange = 0;
  // Two ranges: {1, 2} and {4, 5, 99}; 99 is past the textures and ignored.
  l.SetAnimatedTextureCount(8);
  l.animatedTextures = {2, 1, 1, 2, 2, 4, 5, 99};
  l.MarkAnimatedTextures();
  EXPECT_EQ(l.objectTextures[0].AnimRange, 0);
  EXPECT_EQ(l.objectTextures[2].AnimRange, 1);
  EXPECT_EQ(l.objectTextures[4].AnimRange, 2);
  EXPECT_EQ(l.objectTextures[5].AnimRange, 2);
  // A list that claims more than it holds stops at its end.
  l.animatedTextures = {100, 60000, 3};
  l.numAnimatedTextures = 3;
  l.MarkAnimatedTextures();
  EXPECT_EQ(l.objectTextures[3].AnimRange, 1);
}

}  // namespace
