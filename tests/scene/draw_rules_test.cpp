// What the room drawing emits for the game's own rules: sub-pixel corners,
// blended faces, long rooms, the mip levels a page allows.
#include <gtest/gtest.h>

#include "render/textures.h"
#include "scene/pickname.h"
#include "scene/room.h"
#include "tests/scene/draw_fixture.h"
#include "tests/support/test_util.h"

using namespace ruvik;
using namespace drawtest;

namespace {

TEST(SubPixelCorners, OneAndTwoFiftyFiveNudgeOtherBytesAreFractions) {
  struct Case {
    int pixel, fraction;
    float want;
  } cases[] = {
      {0, 1, 1 / 255.0f},                  // low edge: one pixel in
      {63, 255, 62 / 255.0f},              // high edge: one pixel in (8-bit sum)
      {255, 1, 0.0f},                      // 8-bit wrap kept
      {0, 127, (0 + 127 / 256.0f) / 256},  // the middle of pixel 0
      {63, 127, (63 + 127 / 256.0f) / 256},
      {10, 50, (10 + 50 / 256.0f) / 256},
      {200, 145, (200 + 145 / 256.0f) / 256},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(SubPixelCoordinate(c.pixel, c.fraction), c.want)
        << c.pixel << "/" << c.fraction;
}

TEST(SubPixelCorners, ThirdGameTextureOfByte127StaysOnItsPixels) {
  Ttrlevel level;
  level.LevelVersion = kTR3;
  const int t = AddRectTexture(level, 0, 64, 128, 127, 191, 127);
  const std::array<float, 8> uv = GetTextureUV(level, t);
  // Before, 127 was added as whole pixels: u of corner 0 was 191/255.
  EXPECT_NEAR(uv[0] * 256, 64.5, 0.01);
  EXPECT_NEAR(uv[1] * 256, 128.5, 0.01);
  EXPECT_NEAR(uv[4] * 256, 127.5, 0.01);
  EXPECT_NEAR(uv[5] * 256, 191.5, 0.01);
  // The fourth game ignores the bytes: pixel bounds decide.
  level.LevelVersion = kTR4;
  EXPECT_FLOAT_EQ(GetTextureUV(level, t)[0], 65 / 255.0f);
}

TEST(BlendedFaces, AttributeTwoGoesToTheBlendedBatchWireframeKeepsItsOwn) {
  Session s;
  SetPages(s.level, kTR2, 1, [](int, int, int) { return kWhite; });
  const int solid = AddRectTexture(s.level, 0, 0, 0, 63, 63);
  const int added = AddRectTexture(s.level, 0, 64, 0, 127, 63, 0, 2);
  troom& r = AddEmptyRoom(s.level, 2);
  AddFloor(r, 0, uint16_t(solid));
  AddFloor(r, -512, uint16_t(added));
  for (bool wireframe : {false, true}) {
    TxGL gl;
    gl.Clear(-1);
    gl.LoadIdentity();
    RoomFrame frame;
    ViewOptions options;
    options.wireframeRoom = wireframe;
    DrawRoom(gl, s.level, 0, options, frame);
    ASSERT_EQ(gl.Count(), 12u);
    for (size_t i = 0; i < 12; ++i) {
      const uint16_t want = wireframe ? 1 : (i < 6 ? 0 : kBlendedBatch);
      EXPECT_EQ(gl.Record(i).batch, want) << i;
    }
    EXPECT_EQ(gl.currentBatch, wireframe ? 1 : 0);  // the room's batch after a blended face
  }
}

TEST(LongRooms, PositionsStayStraightPast32Sectors) {
  // A second-game room 60 sectors long: x up to 61440 (beyond 16-bit signed).
  Ttrlevel level;
  level.LevelVersion = kTR2;
  troom& r = AddEmptyRoom(level, 2, 60);
  r.SetVertexCount(2);
  r.vertices8[0] = {int16_t(1024), 0, int16_t(uint16_t(60 * 1024 - 1024)), 0};
  r.vertices8[1] = {int16_t(uint16_t(40000)), -256, 0, 0};
  EXPECT_DOUBLE_EQ(RoomVertexPosition(r, 0, kTR2).z, 59 * 1024.0);
  EXPECT_DOUBLE_EQ(RoomVertexPosition(r, 1, kTR2).x, 40000.0);
  EXPECT_DOUBLE_EQ(RoomVertexPosition(r, 1, kTR2).y, -256.0);
}

TEST(LongRooms, AFifthGameRoom110SectorsLongDrawsItsWholeLength) {
  Ttrlevel level;
  level.LevelVersion = kTRC;
  troom& r = AddEmptyRoom(level, 20, 110);
  r.SetLayerCount(1);
  const float ex = 20 * 1024.0f, ez = 110 * 1024.0f;
  const float xs[4] = {0, ex, ex, 0}, zs[4] = {0, 0, ez, ez};
  r.SetVertexCount(4);
  for (int k = 0; k < 4; ++k) {
    r.vertices28[k] = RoomVertex28{xs[k], 0, zs[k], 0, -1, 0, {128, 128, 128, 255}};
    // The 16-bit form as the layer merge truncates it: z wraps.
    r.vertices8[k] = {int16_t(int32_t(xs[k])), 0, int16_t(uint16_t(int32_t(zs[k]))), 0};
  }
  r.SetRectangleCount(1);
  r.rectangles10[0] = {{3, 2, 1, 0}, 0};
  AddRectTexture(level, 0, 0, 0, 255, 255);
  level.numTextiles = 1;
  TxGL gl;
  gl.Clear(-1);
  gl.LoadIdentity();
  RoomFrame frame;
  DrawRoom(gl, level, 0, ViewOptions{}, frame);
  ASSERT_EQ(gl.Count(), 6u);
  float minZ = 1e9f, maxZ = -1e9f;
  for (size_t i = 0; i < gl.Count(); ++i) {
    minZ = std::min(minZ, gl.Record(i).z);
    maxZ = std::max(maxZ, gl.Record(i).z);
  }
  EXPECT_FLOAT_EQ(maxZ - minZ, 110.0f);  // scene units are sectors
  EXPECT_FLOAT_EQ(maxZ, float(frame.boxMinZ));
}

TEST(PageMipLevels, LevelsStopWhereATexelWouldCoverTwoTextures) {
  Ttrlevel level;
  level.LevelVersion = kTR2;
  level.numTextiles = 3;
  AddRectTexture(level, 0, 0, 0, 63, 63);     // edges 0 and 64
  AddRectTexture(level, 0, 64, 32, 127, 63);  // 32
  AddRectTexture(level, 1, 8, 8, 15, 23);     // 8
  AddRectTexture(level, 1, 0, 0, 255, 255);
  AddRectTexture(level, 2, 3, 0, 10, 10);  // an odd edge
  EXPECT_EQ(PageMipLevels(level, 0), 5);
  EXPECT_EQ(PageMipLevels(level, 1), 3);
  EXPECT_EQ(PageMipLevels(level, 2), 0);
  EXPECT_EQ(PageMipLevels(level, 7), 8);  // no texture on it
}

TEST(PageMipLevels, TheAtlasKeepsThemThroughARecreatedDevice) {
  Ttrlevel level;
  SetPages(level, kTR2, 1, [](int, int, int) { return kWhite; });
  AddRectTexture(level, 0, 0, 0, 63, 63);
  RecordingDevice device;
  Td3dTexture_buffer atlas;
  atlas.SetDevice(&device);
  ASSERT_EQ(BuildTexturePages(level, atlas, 0), 1);
  atlas.Select(0);
  const TextureHandle first = atlas.CurrentTexture();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(device.textures[first].mipLevels, 6);
  EXPECT_EQ(device.textures[first].format, TextureFormat::A8R8G8B8);
  atlas.DropDeviceTextures();
  ASSERT_TRUE(atlas.RecreateTextures(-1));
  atlas.Select(0);
  EXPECT_NE(atlas.CurrentTexture(), first);
  EXPECT_EQ(device.textures[atlas.CurrentTexture()].mipLevels, 6);
}

}  // namespace

namespace {

// The longest room of the shared levels is drawn over its whole length,
// inside its own box: no vertex folds back.
TEST(LongRooms, TheLongestSharedRoomSpansItsSectors) {
  std::string file;
  int room = -1, longest = 0;
  for (const std::string& f : AllRealLevels()) {
    Ttrlevel level;
    if (level.Load(f) != 0) continue;
    for (int r = 0; r < level.numRooms; ++r) {
      const int n = std::max(level.rooms[r].numXSectors, level.rooms[r].numZSectors);
      if (level.rooms[r].numVertices > 0 && n > longest) file = f, room = r, longest = n;
    }
  }
  if (room < 0) GTEST_SKIP() << "no shared levels";
  Ttrlevel level;
  ASSERT_EQ(level.Load(file), 0);
  TxGL gl;
  gl.Clear(-1);
  gl.LoadIdentity();
  RoomFrame frame;
  DrawRoom(gl, level, room, ViewOptions{}, frame);
  ASSERT_GT(gl.Count(), 0u);
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (size_t i = 0; i < gl.Count(); ++i) {
    minX = std::min(minX, gl.Record(i).x), maxX = std::max(maxX, gl.Record(i).x);
    minZ = std::min(minZ, gl.Record(i).z), maxZ = std::max(maxZ, gl.Record(i).z);
  }
  const troom& r = level.rooms[room];
  // Inside the room's sectors (x from -numX/2, z down from +numZ/2) ...
  EXPECT_GE(minX, float(frame.boxMinX) - 1e-4f) << file << " room " << room;
  EXPECT_LE(maxX, float(frame.boxMaxX) + 1e-4f);
  EXPECT_LE(maxZ, float(r.numZSectors) / 2 + 1e-4f);
  EXPECT_GE(minZ, -float(r.numZSectors) / 2 - 1e-4f);
  // ... and over all of them but the wall sectors at the ends.
  EXPECT_GE(maxX - minX, float(r.numXSectors) - 2 - 1e-4f) << file << " room " << room;
  EXPECT_GE(maxZ - minZ, float(r.numZSectors) - 2 - 1e-4f) << file << " room " << room;
}

}  // namespace
