// Room frame, object texture coordinates and room face emission.
#include "scene/room.h"

#include <gtest/gtest.h>

#include "scene/pickname.h"
#include "scene/scene.h"
#include "tests/scene/scene_fixture.h"

using namespace ruvik;
using namespace scenetest;

namespace {

// One row of the frame table gives a room's size in sectors, its world x and z, its top and bottom
// heights, and the frame the room should give.
struct FrameCase {
  int numX, numZ;
  int32_t x, z, yTop, yBottom;
  RoomFrame expected;
};

class RoomFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(RoomFrameTest, MatchesTheTable) {
  const FrameCase& c = GetParam();
  Ttrlevel level;
  AddRoom(level, c.numX, c.numZ, c.x, c.z, c.yTop, c.yBottom);
  // Each field is compared on its own, so a failure names the one that differs.
  const RoomFrame f = ComputeRoomFrame(level.rooms[0]);
  const RoomFrame& e = c.expected;
  EXPECT_DOUBLE_EQ(f.offsetX, e.offsetX);
  EXPECT_DOUBLE_EQ(f.offsetY, e.offsetY);
  EXPECT_DOUBLE_EQ(f.offsetZ, e.offsetZ);
  EXPECT_DOUBLE_EQ(f.boxMinX, e.boxMinX);
  EXPECT_DOUBLE_EQ(f.boxMaxX, e.boxMaxX);
  EXPECT_DOUBLE_EQ(f.boxMinY, e.boxMinY);
  EXPECT_DOUBLE_EQ(f.boxMaxY, e.boxMaxY);
  EXPECT_DOUBLE_EQ(f.boxMinZ, e.boxMinZ);
  EXPECT_DOUBLE_EQ(f.boxMaxZ, e.boxMaxZ);
}

// In every row, offsetX is -x/1024 - numX/2 and offsetZ is z/1024 + numZ/2. offsetY is the mean of
// the two heights over 1024. X spans plus or minus numX/2, Y spans plus or minus half the height
// over 1024, and Z runs from numZ/2 to 3*numZ/2. For the 4 x 6 room: -2 - 2 = -4, 4 + 3 = 7, and
// (-2048 - 1024)/2048 = -1.5, with Z running from 3 to 9.
INSTANTIATE_TEST_SUITE_P(
    Rooms, RoomFrameTest,
    testing::Values(
        // 1 x 1: x from -0.5 to 0.5, z from 0.5 to 1.5.
        FrameCase{1, 1, 0, 0, -1024, 0, {-0.5, -0.5, 0.5, -0.5, 0.5, -0.5, 0.5, 0.5, 1.5}},
        // 4 x 6 away from the origin.
        FrameCase{4, 6, 2048, 4096, -2048, -1024, {-4, -1.5, 7, -2, 2, -0.5, 0.5, 3, 9}},
        // Equal heights: offsetY is yBottom / 1024, the vertical box is empty.
        FrameCase{1, 1, 0, 0, 512, 512, {-0.5, 0.5, 0.5, -0.5, 0.5, 0, 0, 0.5, 1.5}},
        // Halves are fractions.
        FrameCase{5, 1, 0, 0, -1024, 0, {-2.5, -0.5, 0.5, -2.5, 2.5, -0.5, 0.5, 0.5, 1.5}}));

// Corners as (xc, xp, yc, yp) per corner.
Ttrlevel TextureLevel(int version, const uint8_t (&corners)[16]) {
  Ttrlevel level;
  level.LevelVersion = version;
  AddObjectTexture(level, 0, corners);
  return level;
}

// Compares each of the four (u, v) pairs with byte-scale expectations divided by 255.
void ExpectUV(const std::array<float, 8>& uv, const std::array<int, 8>& bytes) {
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(uv[i], float(bytes[i] / 255.0)) << "value " << i;
}

TEST(TextureUV, FirstGameNudgesFromCoordinateBytes) {
  // Corner bytes run (xc, xp, yc, yp). Corner 0 has x pixel 10 and y pixel 20, each with
  // coordinate byte 1, so it yields 11 and 21.
  const Ttrlevel level =
      TextureLevel(kTR1, {1, 10, 1, 20, 255, 40, 1, 20, 255, 40, 255, 50, 1, 10, 255, 50});
  EXPECT_FALSE(IsTriangleTexture(level, 0));
  // (xp + 1) at low edges, (xp + 255) mod 256 = xp - 1 at high edges; divisor 255.
  ExpectUV(GetTextureUV(level, 0), {11, 21, 39, 21, 39, 49, 11, 49});
}

TEST(TextureUV, PixelByte255WithNudge1WrapsToZero) {
  const Ttrlevel level =
      TextureLevel(kTR2, {1, 255, 1, 255, 255, 40, 1, 20, 255, 40, 255, 50, 1, 10, 255, 50});
  // Corner 0 has pixel bytes 255 with coordinate byte 1, so 255 + 1 wraps to 0 in a byte and both
  // u and v come out 0.
  const auto uv = GetTextureUV(level, 0);
  EXPECT_FLOAT_EQ(uv[0], 0.0f);
  EXPECT_FLOAT_EQ(uv[1], 0.0f);
}

TEST(TextureUV, ZeroCoordinateBytesBelowTheFourthGameCountAsOne) {
  const Ttrlevel level =
      TextureLevel(kTR3, {0, 10, 0, 20, 255, 40, 0, 20, 255, 40, 255, 50, 0, 10, 255, 50});
  ExpectUV(GetTextureUV(level, 0), {11, 21, 39, 21, 39, 49, 11, 49});
}

TEST(TextureUV, FourthGameAllZeroCoordinatesUseTheBoundsAndATriangle) {
  // Corner 3 at (0, 0): a triangle; bounds from corners 0-2 only.
  const Ttrlevel level = TextureLevel(kTR4, {0, 10, 0, 20, 0, 40, 0, 20, 0, 40, 0, 50, 0, 0, 0, 0});
  EXPECT_TRUE(IsTriangleTexture(level, 0));
  // The x pixel bytes 10, 40, 40 and y pixel bytes 20, 20, 50 of corners 0 to 2 give the bounds
  // below.
  const TextureBounds b = GetTextureBounds(level, 0);
  EXPECT_EQ(b.minX, 10);
  EXPECT_EQ(b.maxX, 40);
  EXPECT_EQ(b.minY, 20);
  EXPECT_EQ(b.maxY, 50);
  // Corner 3 becomes (minX, maxY) with nudges 0.
  ExpectUV(GetTextureUV(level, 0), {11, 21, 39, 21, 39, 49, 10, 50});
  // The record itself is unchanged.
  EXPECT_EQ(level.objectTextures[0].corners[1], 10);
  EXPECT_EQ(level.objectTextures[0].corners[13], 0);
}

TEST(TextureUV, FourthGameNudgesFromTheSmallestPixel) {
  const Ttrlevel level =
      TextureLevel(kTRC, {1, 10, 1, 20, 255, 40, 1, 20, 255, 40, 255, 50, 1, 10, 255, 50});
  // The TRC form gives the same result as the first game for these corners.
  ExpectUV(GetTextureUV(level, 0), {11, 21, 39, 21, 39, 49, 11, 49});
}

TEST(TextureUV, IndexOutOfRangeGivesZerosAndNoTriangle) {
  const Ttrlevel level =
      TextureLevel(kTR1, {1, 10, 1, 20, 255, 40, 1, 20, 255, 40, 255, 50, 1, 10, 255, 50});
  // Indexes 1 and -1 lie outside this one-texture level, so all eight values are zero.
  EXPECT_EQ(GetTextureUV(level, 1), (std::array<float, 8>{}));
  EXPECT_EQ(GetTextureUV(level, -1), (std::array<float, 8>{}));
  EXPECT_FALSE(IsTriangleTexture(level, 7));
}

TEST(FaceTexture, LowTwelveBitsNameTheTextureAndThePageKeepsTwelveBits) {
  Ttrlevel level =
      TextureLevel(kTR1, {1, 10, 1, 20, 255, 40, 1, 20, 255, 40, 255, 50, 1, 10, 255, 50});
  // Texture 1 sits on textile word 0xF005, and only its low twelve bits, 5, become the page.
  AddObjectTexture(level, 0xF005, {1, 0, 1, 0, 255, 255, 1, 0, 255, 255, 255, 255, 1, 0, 255, 255});
  // The count is set by hand here, and the lookups below follow it rather than the array size.
  level.numObjectTextures = 2;
  FaceTexture face;
  // Flag bits above the index are dropped: 0x8001 is texture 1.
  ASSERT_TRUE(GetFaceTexture(level, 0x8001, face));
  EXPECT_EQ(face.page, 5);
  EXPECT_EQ(face.uv, GetTextureUV(level, 1));
  // 0x7000 keeps no bits in its low twelve, so it names texture 0 on page 0.
  ASSERT_TRUE(GetFaceTexture(level, 0x7000, face));
  EXPECT_EQ(face.page, 0);
  ExpectUV(face.uv, {11, 21, 39, 21, 39, 49, 11, 49});
  EXPECT_EQ(ObjectTextureAt(level, 1), &level.objectTextures[1]);
  // Beyond the stated count (the array holds more) or the array: refused.
  level.numObjectTextures = 1;
  // Page 42 marks the struct so the test can see that a refused lookup leaves it unchanged.
  FaceTexture untouched{42, {}};
  EXPECT_FALSE(GetFaceTexture(level, 1, untouched));
  EXPECT_EQ(untouched.page, 42);
  EXPECT_EQ(ObjectTextureAt(level, 1), nullptr);
  EXPECT_EQ(ObjectTextureAt(level, -1), nullptr);
  // A count of 9 over a two-entry array still refuses index 2.
  level.numObjectTextures = 9;
  EXPECT_FALSE(GetFaceTexture(level, 2, untouched));
}

// Builds a 2 x 3 first-game room at x 4096, z 8192, with texture 0 on textile word 0x8002 and
// texture 1 on page 3.
Ttrlevel RoomLevel() {
  Ttrlevel level;
  level.LevelVersion = kTR1;
  AddRoom(level, 2, 3, 4096, 8192, -1024, 0);
  AddObjectTexture(level, 0x8002, {1, 0, 1, 0, 255, 255, 1, 0, 255, 255, 255, 255, 1, 0, 255, 255});
  AddObjectTexture(level, 3, {1, 0, 1, 0, 255, 255, 1, 0, 255, 255, 255, 255, 0, 0, 0, 0});
  return level;
}

TEST(DrawRoom, EmitsRectanglesAndTrianglesWithTagsTexturesAndPlaces) {
  const Ttrlevel level = RoomLevel();
  TxGL gl;
  gl.Clear(-1);
  gl.LoadIdentity();
  RoomFrame frame;
  const RoomDrawCounts n = DrawRoom(gl, level, 0, ViewOptions{}, frame);
  EXPECT_EQ(n.rectangles, 1);
  EXPECT_EQ(n.triangles, 1);
  // The rectangle gives six records, drawn as two triangles, and the triangle gives three more,
  // starting at record 6.
  ASSERT_EQ(gl.Count(), 9u);
  EXPECT_EQ(PickName::FromTag(gl.Record(0).tag), (PickName{kPickRoomRectangle, 1}));
  EXPECT_EQ(PickName::FromTag(gl.Record(6).tag), (PickName{kPickRoomTriangle, 1}));
  EXPECT_EQ(gl.Record(0).textureId, 2);  // textile word masked with 0x0FFF
  EXPECT_EQ(gl.Record(6).textureId, 3);
  EXPECT_EQ(gl.Record(0).batch, 0);
  // Faces carry vertex colours: the quad's first vertex is its corner 0,
  // (0, 0, 0) of a 2 x 3 room.
  EXPECT_FLOAT_EQ(gl.Record(0).x, 0 - 1.0f);
  EXPECT_FLOAT_EQ(gl.Record(0).y, -float(frame.offsetY));  // the layer negates y
  EXPECT_FLOAT_EQ(gl.Record(0).z, 1.5f);
  EXPECT_EQ(gl.Record(0).red, 255);
  // -4096/1024 - 2/2 = -5.
  EXPECT_DOUBLE_EQ(frame.offsetX, -1 - 4);
}

TEST(DrawRoom, TexturedRoomShowsTheWholeHelperImageAndKeepsTags) {
  const Ttrlevel level = RoomLevel();
  TxGL gl;
  gl.Clear(-1);
  gl.LoadIdentity();
  RoomFrame frame;
  ViewOptions options;
  options.texturedRoom = true;
  options.wireframeRoom = true;
  DrawRoom(gl, level, 0, options, frame);
  ASSERT_EQ(gl.Count(), 9u);
  // The helper texture and batch 1 apply to every record, the triangle's included.
  for (size_t i = 0; i < gl.Count(); ++i) {
    EXPECT_EQ(gl.Record(i).textureId, kTexturedRoomTexture);
    EXPECT_EQ(gl.Record(i).batch, 1);
  }
  // Quad order: corner 0 first, with (0, 0); the triangle's corner 2 with (1, 1).
  EXPECT_EQ(gl.Record(0).u, 0);
  EXPECT_EQ(gl.Record(0).v, 0);
  EXPECT_EQ(gl.Record(8).u, 1);
  EXPECT_EQ(gl.Record(8).v, 1);
  EXPECT_EQ(PickName::FromTag(gl.Record(0).tag), (PickName{kPickRoomRectangle, 1}));
}

TEST(DrawRoom, FacesNamingMissingVerticesAreSkippedMissingTexturesDrawnGrey) {
  Ttrlevel level = RoomLevel();
  // Vertex 4 does not exist in a four-vertex room, so the whole rectangle is dropped.
  level.rooms[0].rectangles10[0].vertices[2] = 4;  // 4 vertices only
  level.rooms[0].triangles8[0].texture = 2;        // 2 object textures only
  TxGL gl;
  gl.Clear(-1);
  gl.LoadIdentity();
  RoomFrame frame;
  // Texture 2 has no record, so the triangle is still drawn, but grey and with the untextured id,
  // instead of being skipped.
  const RoomDrawCounts n = DrawRoom(gl, level, 0, ViewOptions{}, frame);
  EXPECT_EQ(n.skipped, 1);
  EXPECT_EQ(n.rectangles, 0);
  EXPECT_EQ(n.triangles, 1);
  EXPECT_EQ(n.untextured, 1);
  ASSERT_EQ(gl.Count(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gl.Record(i).textureId, kUntexturedId);
    EXPECT_EQ(gl.Record(i).red, kNoTextureGrey);
    EXPECT_EQ(gl.Record(i).blue, kNoTextureGrey);
    EXPECT_EQ(PickName::FromTag(gl.Record(i).tag), (PickName{kPickRoomTriangle, 1}));
  }
}

TEST(DrawRoom, NoRoomOrARoomOutOfRangeDrawsNothing) {
  const Ttrlevel level = RoomLevel();
  // -1, 1 in a one-room level, and 70000 all fall outside the room list.
  for (int r : {-1, 1, 70000}) {
    TxGL gl;
    gl.Clear(-1);
    RoomFrame frame;
    // A marker value: the frame must stay untouched when no room is drawn.
    frame.offsetX = 42;
    DrawRoom(gl, level, r, ViewOptions{}, frame);
    EXPECT_EQ(gl.Count(), 0u) << r;
    EXPECT_EQ(frame.offsetX, 42) << r;
  }
}

TEST(PickName, PacksKindAndIndexWithFiveZeroBytes) {
  const PickTag t = PickName{kPickItem, 0x1234}.Tag();
  // Byte 0 holds the kind, bytes 1 and 2 hold the index low byte first, and the remaining five
  // bytes are zero.
  EXPECT_EQ(t, (PickTag{3, 0x34, 0x12, 0, 0, 0, 0, 0}));
  EXPECT_EQ(PickName::FromTag(t), (PickName{kPickItem, 0x1234}));
}

}  // namespace
