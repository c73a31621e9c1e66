/*
 * These tests check the rendering layer with no GPU: RecordingDevice logs every device call with
 * its arguments, and FakePanel stands in for the window, rendering on the spot when a frame is
 * requested. The View fixture wires the device, atlas, camera, viewport and batch array together.
 * Recorded calls can then be compared with the expected frame sequence. The tests cover the matrix
 * helpers, camera and mouse navigation arithmetic, the keyed Tlistmem list, TxGL recording,
 * sorting, building and picking, and texture conversion and loading. main picks Qt's offscreen
 * platform so QGuiApplication starts without a display.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "level/messages.h"
#include "level/trlevel.h"
#include "render/textures.h"
#include "render/vertexlayer.h"
#include "render/viewport.h"
#include "tests/support/fixtures.h"

using namespace ruvik;

namespace {

// Compares all sixteen entries one by one, so a failure names the row and column that differ.
void ExpectNear(const Matrix& a, const Matrix& b, float eps = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << i << "," << j;
}

// Vectors are rows multiplied on the left, so in RotationY * Translation the rotation applies
// first. (1,0,0) turns to (0,0,-1), and the translation then lifts z to 9.
TEST(Math, ConstructionsHaveTheStandardMeaning) {
  // Row vectors: translation in the last row, applied after rotation.
  const Vec3 p = TransformPoint({1, 0, 0}, RotationY(float(M_PI / 2)) * Translation(0, 0, 10));
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.z, 9, 1e-6);  // left-handed: +x turns to -z about +y
  const Vec3 q = TransformPoint({0, 1, 0}, RotationX(float(M_PI / 2)));
  EXPECT_NEAR(q.z, 1, 1e-6);
  const Vec3 r = TransformPoint({1, 0, 0}, RotationZ(float(M_PI / 2)));
  EXPECT_NEAR(r.y, 1, 1e-6);
  // Perspective: a point on the near plane maps to depth 0, on the far plane to 1.
  const Matrix P = PerspectiveFovLH(0.7853982f, 2.0f, 0.1f, 1000.0f);
  // m[1][1] is the cotangent of half the field of view, and m[0][0] is that value divided by the
  // aspect of 2. m[2][3] = 1 copies view depth into w for the perspective divide.
  EXPECT_NEAR(P.m[1][1], 1 / std::tan(0.7853982 / 2), 1e-5);
  EXPECT_NEAR(P.m[0][0], P.m[1][1] / 2, 1e-5);
  const Vec3 nearPoint = TransformPoint({0, 0, 0.1f}, P);
  EXPECT_NEAR(nearPoint.z, 0, 1e-5);
  EXPECT_EQ(P.m[2][3], 1);
  // Look-at: the eye goes to the origin, the target onto +z.
  const Matrix V = LookAtLH({1, 2, 3}, {1, 2, -7}, {0, 1, 0});
  const Vec3 eye = TransformPoint({1, 2, 3}, V), at = TransformPoint({1, 2, -7}, V);
  EXPECT_NEAR(eye.x, 0, 1e-5);
  EXPECT_NEAR(eye.z, 0, 1e-5);
  EXPECT_NEAR(at.z, 10, 1e-4);
  ExpectNear(Multiply(V, Inverse(V)), Identity());
  ExpectNear(Inverse(Matrix{}), Identity());  // singular: identity
}

TEST(Camera, ViewTransform) {
  TGLCamera c;
  Matrix view;
  c.viewMatrix = &view;
  c.UpdateView(nullptr);
  // The default camera looks from (0,0,5) at the origin with -Y as up.
  ExpectNear(view, LookAtLH({0, 0, 5}, {0, 0, 0}, {0, -1, 0}));
  c.zoom = 3;
  c.X = 1.5f;
  c.UpdateView(nullptr);
  const Matrix eye = Inverse(view);
  // Camera X of 1.5 puts the eye at x 3. Zoom 3 brings the eye's z from 5 to 2, and zoom -2 moves
  // it back to 7, so zoom is subtracted from the eye's depth.
  EXPECT_NEAR(eye.m[3][0], 3, 1e-5);  // position factor 2
  EXPECT_NEAR(eye.m[3][2], 2, 1e-5);
  c.zoom = -2;
  c.UpdateView(nullptr);
  EXPECT_NEAR(Inverse(view).m[3][2], 7, 1e-5);
}

// Reports a fixed 100 by 100 size and keeps the last background colour. RequestFrame counts each
// request and renders right away once a viewport is attached, so frame counts and device calls can
// be checked as soon as a viewport call returns.
struct FakePanel : HostPanel {
  int w = 100, h = 100;
  uint32_t colour = 0;
  int frames = 0;
  TGLViewport* viewport = nullptr;
  int Width() const override { return w; }
  int Height() const override { return h; }
  void SetBackgroundColor(uint32_t c) override { colour = c; }
  void RequestFrame() override {
    ++frames;
    if (viewport) viewport->Render();
  }
};

// Members are destroyed in reverse order, so the recording device outlives the atlas and viewport
// that hold it. The constructor points the atlas and viewport at the one device and links the
// panel back to the viewport. It prepares three batches, which is what the SetBatch calls below
// use.
struct View {
  RecordingDevice device;
  FakePanel panel;
  TGLCamera camera;
  TGLViewport viewport;
  Td3dTexture_buffer atlas;
  TVertexBuffer_array batches;
  TxGL gl;
  View() {
    atlas.SetDevice(&device);
    viewport.SetDevice(&device);
    viewport.SetAtlas(&atlas);
    viewport.SetCamera(&camera);
    panel.viewport = &viewport;
    viewport.AttachPanel(&panel);
    viewport.batchList = &batches;
    batches.Prepare(3);
  }
};

// The box spans x 0 to 10 and y -1 to 1. Camera X is the x centre 5 times 0.6, Y is the y centre
// 0, and FitView also resets the Y rotation. WindowColorToArgb reads 0x808000 with blue in the
// high byte and gives opaque 0xFF008080. The panel gets the unconverted value.
TEST(Viewport, FitViewAndBackground) {
  View v;
  v.viewport.boxMin[0] = 0, v.viewport.boxMin[1] = -1, v.viewport.boxMin[2] = 0;
  v.viewport.boxMax[0] = 10, v.viewport.boxMax[1] = 1, v.viewport.boxMax[2] = 3;
  v.viewport.rotationY = 40;
  v.viewport.FitView();
  EXPECT_FLOAT_EQ(v.camera.Z, 12.0f);  // depth 8 + e 4
  EXPECT_FLOAT_EQ(v.camera.X, 5.0f * 0.6f);
  EXPECT_FLOAT_EQ(v.camera.Y, 0.0f);
  EXPECT_EQ(v.viewport.rotationY, 0);
  EXPECT_EQ(WindowColorToArgb(0x808000), 0xFF008080u);
  v.viewport.SetBackgroundColor(0x808000);
  EXPECT_EQ(v.panel.colour, 0x808000u);
}

TEST(Viewport, NavigationArithmetic) {
  View v;
  auto& vp = v.viewport;
  // A right-button drag from (10,10) to (30,5) adds 20 to rotationY and -5 to rotationX.
  vp.MouseDown(MouseButton::Right, false, false, 10, 10);
  vp.MouseMove(true, false, false, 30, 5);
  EXPECT_EQ(vp.rotationY, 20);
  EXPECT_EQ(vp.rotationX, -5);
  vp.MouseUp(30, 5);
  vp.MouseDown(MouseButton::Right, false, false, 0, 0);
  vp.MouseMove(true, false, false, 10, 0);
  EXPECT_EQ(vp.rotationY, 30);  // continues from the kept rotation
  vp.MouseUp(10, 0);
  // Pan: 50 pixels per unit at zoom >= 0, 25 below.
  vp.MouseDown(MouseButton::Right, true, false, 100, 100);
  vp.MouseMove(true, true, false, 150, 100);
  EXPECT_FLOAT_EQ(v.camera.X, -1.0f);
  vp.MouseUp(150, 100);
  v.camera.zoom = -1;
  // Below zoom 0 a unit takes 25 pixels, so a 50-pixel drag on each axis adds -2 to X, giving -3,
  // and +2 to Y.
  vp.MouseDown(MouseButton::Right, true, false, 100, 100);
  vp.MouseMove(true, true, false, 150, 150);
  EXPECT_FLOAT_EQ(v.camera.X, -3.0f);
  EXPECT_FLOAT_EQ(v.camera.Y, 2.0f);
  vp.MouseUp(150, 150);
  // Zoom: 5 pixels per unit from the zoom kept at the first move.
  vp.MouseMove(true, false, true, 0, 10);
  vp.MouseMove(true, false, true, 0, 35);
  EXPECT_DOUBLE_EQ(v.camera.zoom, -1 + 25 / 5.0);
  // Every move draws, with or without a button.
  const int before = v.panel.frames;
  vp.MouseMove(false, false, false, 1, 1);
  EXPECT_EQ(v.panel.frames, before + 1);
  // The left button does not move the view.
  vp.MouseUp(0, 0);
  vp.MouseDown(MouseButton::Left, false, false, 0, 0);
  EXPECT_FALSE(vp.rotating);
}

// The distance from eye to plane is Z - zoom, here 20, so one notch adds a tenth of it: zoom
// becomes 2. Two notches back at distance 18 move 1.8 each, giving -1.6. Each call requests one
// frame.
TEST(Viewport, WheelZoomMovesATenthOfTheDistance) {
  View v;
  v.camera.Z = 20;
  v.camera.zoom = 0;
  const int before = v.panel.frames;
  v.viewport.WheelZoom(1);  // towards the scene: the eye's z is Z - zoom
  EXPECT_DOUBLE_EQ(v.camera.zoom, 2);
  EXPECT_EQ(v.panel.frames, before + 1);
  v.viewport.WheelZoom(-2);
  EXPECT_DOUBLE_EQ(v.camera.zoom, 2 - 2 * 1.8);
  // Close to the plane (or past it) each notch still moves a little.
  v.camera.zoom = 25;
  v.viewport.WheelZoom(1);
  EXPECT_DOUBLE_EQ(v.camera.zoom, 25.1);
  v.viewport.WheelZoom(0);
  EXPECT_DOUBLE_EQ(v.camera.zoom, 25.1);
}

// With sortOnInsert set, keys added as b, a, c are kept as a, b, c. Get returns null for any index
// outside 0 to Count-1.
TEST(MemList, KeysSlotsAndSearches) {
  Tlistmem l;
  l.sortOnInsert = true;
  for (const char* k : {"b", "a", "c"}) l.Add(k, std::make_unique<uint8_t[]>(4));
  EXPECT_EQ(*l.KeyOf(0), "a");
  EXPECT_EQ(*l.KeyOf(2), "c");
  EXPECT_EQ(l.Find("b"), 1);
  EXPECT_EQ(l.Find("x"), -1);
  EXPECT_EQ(l.Get(-1), nullptr);
  EXPECT_EQ(l.Get(l.Count()), nullptr);

  Tlistmem u;
  for (const char* k : {"a", "b", "c"}) u.Add(k, std::make_unique<uint8_t[]>(1));
  // Delete leaves an empty slot instead of shifting later entries. Sort moves that slot to the
  // front, and the next Add fills it.
  u.Delete(1);
  EXPECT_EQ(u.Get(1), nullptr);
  u.Sort();
  EXPECT_EQ(u.KeyOf(0), nullptr);  // the empty slot goes first
  u.Add("d", std::make_unique<uint8_t[]>(1));
  EXPECT_EQ(*u.KeyOf(0), "d");  // and is filled next

  Tlistmem f;
  for (const char* k : {"a1", "b1", "b2"}) f.Add(k, std::make_unique<uint8_t[]>(1));
  f.Sort();
  // FindFirst gives the first position whose key is not below the query. That is Count when every
  // key sorts before it, and -1 on an empty list.
  EXPECT_EQ(f.FindFirst("b"), 1);
  Tlistmem g;
  for (const char* k : {"a1", "a2"}) g.Add(k, std::make_unique<uint8_t[]>(1));
  EXPECT_EQ(g.FindFirst("b"), 2);
  Tlistmem empty;
  EXPECT_EQ(empty.FindFirst("a"), -1);
  g.Clear();
  EXPECT_EQ(g.Count(), 0);
}

// Builds a vertex from a position and optional texture coordinates, which default to 0.
TxGL::V P(float x, float y, float z, float u = 0, float v = 0) { return {x, y, z, u, v}; }

// Translating by +1 in y records y as -1, so recorded y is negated. Scale replaces the current
// matrix rather than multiplying into it. KeyText joins batch, texture and emission number, each
// in a blank-padded field six wide.
TEST(VertexLayer, EmissionOrdersKeysAndMatrices) {
  TxGL gl;
  gl.LoadIdentity();
  gl.Translate(0, 1, 0);
  gl.Vertex(0, 0, 0, 1, 2, 3);
  EXPECT_FLOAT_EQ(gl.Record(0).y, -1.0f);
  gl.Scale(1, 1, 1);  // replaces the translation
  gl.Vertex(0, 0, 0, 1, 2, 3);
  EXPECT_FLOAT_EQ(gl.Record(1).y, 0.0f);
  EXPECT_EQ(gl.KeyText(0), "     0     0     0");

  gl.Clear(-1);
  EXPECT_EQ(gl.currentTexture, -1);
  gl.LoadIdentity();
  gl.SetColor(9, 8, 7);
  gl.Quad(P(1, 0, 0, 0.1f), P(2, 0, 0, 0.2f), P(3, 0, 0, 0.3f), P(4, 0, 0, 0.4f));
  std::vector<float> xs;
  for (size_t i = 0; i < gl.Count(); ++i) xs.push_back(gl.Record(i).x);
  // Quad splits its corners 1 to 4 into triangles (2,3,1) and (4,1,3). QuadColored, further down,
  // uses (1,3,4) and (1,2,3).
  EXPECT_EQ(xs, (std::vector<float>{2, 3, 1, 4, 1, 3}));
  EXPECT_EQ(gl.currentU, 0.3f);  // the last vertex's coordinates stay current
  EXPECT_EQ(gl.Record(0).red, 9);
  gl.Clear(-1);
  gl.QuadColored({1, 0, 0, 1, 1, 1, 0, 0}, {2, 0, 0, 2, 2, 2, 0, 0}, {3, 0, 0, 3, 3, 3, 0, 0},
                 {4, 0, 0, 4, 4, 4, 0, 0});
  xs.clear();
  for (size_t i = 0; i < gl.Count(); ++i) xs.push_back(gl.Record(i).x);
  EXPECT_EQ(xs, (std::vector<float>{1, 3, 4, 1, 2, 3}));
  EXPECT_EQ(gl.Record(4).green, 2);
  EXPECT_EQ(gl.red, 9);  // the coloured forms leave the current colour

  // Keys: negative texture ids sort as their text does; batches above 15 are dropped.
  gl.Clear(-1);
  gl.SetTexture(5);
  gl.Vertex(0, 0, 0, 0, 0, 0);
  gl.SetTexture(-1);
  gl.Vertex(0, 0, 0, 0, 0, 0);
  gl.SetTexture(10);
  gl.Vertex(0, 0, 0, 0, 0, 0);
  // Batch 16 is out of range, so that vertex is not recorded and Count stays 3.
  gl.SetBatch(16);
  gl.Vertex(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(gl.Count(), 3u);
  EXPECT_EQ(gl.KeyText(1), "     0    -1     1");
  gl.Sort();
  // Keys compare as text, and a blank sorts before '-', which sorts before '1'.
  EXPECT_EQ(gl.Record(0).textureId, 5);  // "     5" < "    -1" < "    10"
  EXPECT_EQ(gl.Record(1).textureId, -1);
  EXPECT_EQ(gl.Record(2).textureId, 10);

  // Clearing one batch removes its records only, leaving no gaps.
  gl.SetBatch(1);
  gl.Vertex(1, 0, 0, 0, 0, 0);
  gl.SetBatch(0);
  gl.Vertex(2, 0, 0, 0, 0, 0);
  gl.Clear(1);
  ASSERT_EQ(gl.Count(), 4u);
  EXPECT_EQ(gl.vertexCounts[1], 0);
  EXPECT_EQ(gl.vertexCounts[0], 4);
  EXPECT_FLOAT_EQ(gl.Record(3).x, 2.0f);
  // The records left after Clear(1) keep their emission numbers. This one was the fifth emitted
  // since the last full clear, so its number is 4.
  EXPECT_EQ(gl.KeyText(3), "     0    10     4");  // its own emission number

  // The matrix stack: a push beyond 63 overwrites the top; a pop on empty keeps.
  gl.LoadIdentity();
  // Depth stops at 63 however many pushes follow. A pop at depth 0 leaves the current matrix as it
  // is.
  for (int i = 0; i < 70; ++i) gl.PushMatrix();
  EXPECT_EQ(gl.depth, 63);
  gl.depth = 0;
  gl.Translate(5, 0, 0);
  gl.PopMatrix();
  EXPECT_FLOAT_EQ(gl.current.m[3][0], 5.0f);
  gl.PushMatrix();
  gl.LoadIdentity();
  gl.PopMatrix();
  EXPECT_FLOAT_EQ(gl.current.m[3][0], 5.0f);
  gl.Rotate(false, 0, 90, 0);
  // A rotation of 90 about y, with the angle given in degrees, sends +x to -z, so m[0][2] is -1.
  EXPECT_NEAR(gl.current.m[0][2], -1, 1e-6);
}

TEST(VertexLayer, SortOrdersAsTheKeyTextsDo) {
  // Six-digit numbers (sorted as packed integers) and longer ones (as text).
  TxGL gl;
  gl.LoadIdentity();
  uint32_t seed = 7;
  // A linear congruential generator spreads 3000 vertices over batches 0 to 2 and over textures
  // that are multiples of 24999. The largest is 39 * 24999 = 974961, still six digits, so every
  // field keeps its width.
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    gl.SetBatch(uint16_t(seed % 3));
    gl.SetTexture(int32_t((seed >> 8) % 40) * 24999);
    gl.Vertex(0, 0, 0, 0, 0, 0);
  }
  for (int texts = 0; texts < 2; ++texts) {
    if (texts) {
      // Setting the counter to 999998 numbers the next three vertices 999998, 999999 and 1000000,
      // and the last of these fills seven characters.
      gl.sequence = 999998;  // numbers of seven digits sort by their text
      gl.SetBatch(0);
      gl.SetTexture(0);
      for (int i = 0; i < 3; ++i) gl.Vertex(float(i), 0, 0, 0, 0, 0);
    }
    gl.Sort();
    for (size_t i = 0; i + 1 < gl.Count(); ++i) ASSERT_LT(gl.KeyText(i), gl.KeyText(i + 1)) << i;
  }
  // A counter set back by hand: equal keys keep their list order.
  TxGL back;
  back.LoadIdentity();
  for (int i = 0; i < 12; ++i) {
    // Vertices 8 to 11 get numbers 2 to 5 again, matching vertices 2 to 5. Texture 0 then sorts as
    // 0, 2, 8, 4, 10, 6, because ties keep the order in which they were added.
    if (i == 8) back.sequence = 2;
    back.SetTexture(i % 2);
    back.Vertex(float(i), 0, 0, 0, 0, 0);
  }
  back.Sort();
  std::vector<float> xs;
  for (size_t i = 0; i < back.Count(); ++i) xs.push_back(back.Record(i).x);
  EXPECT_EQ(xs, (std::vector<float>{0, 2, 8, 4, 10, 6, 1, 3, 9, 5, 11, 7}));
  // "1000000" sorts after every blank-padded number and before "999998".
  size_t at = 0;
  while (at < gl.Count() && gl.KeyText(at) != "     0     01000000") ++at;
  ASSERT_LT(at + 2, gl.Count());
  EXPECT_GT(at, 0u);
  EXPECT_EQ(gl.KeyText(at + 1), "     0     0999998");
  EXPECT_EQ(gl.KeyText(at + 2), "     0     0999999");
}

// Batch 0 gets one triangle with texture 3 and three with texture 5. Texture 3's text sorts first,
// which gives ranges {3: 1 triangle, 5: 3 triangles} and a capacity of 4 * 3 = 12 vertices.
// vertices[3] is the first corner of the second triangle, which carries u 0.5.
TEST(VertexLayer, BuildRangesAndThe9999Rule) {
  View v;
  TxGL& gl = v.gl;
  gl.Clear(-1);
  gl.LoadIdentity();
  auto tri = [&](int texture, float x) {
    gl.SetTexture(texture);
    gl.Triangle(P(x, 0, 0, 0.5f, 0.25f), P(x, 1, 0), P(x, 0, 1));
  };
  tri(5, 1);
  tri(5, 2);
  tri(3, 3);
  tri(5, 4);
  gl.SetBatch(1);
  tri(9999, 7);
  gl.Sort();
  ASSERT_TRUE(gl.Build(v.batches, v.device));
  const Tvbuffer& b = v.batches.items[0];
  EXPECT_EQ(b.capacity, 12);
  EXPECT_EQ(b.triangleCount, 4u);
  EXPECT_EQ(b.rangeCount, 2u);
  EXPECT_EQ(b.rangeTextures, (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(b.rangeTriangles, (std::vector<uint32_t>{1, 3}));
  const auto& vertices = v.device.buffers[b.vertexBuffer];
  EXPECT_FLOAT_EQ(vertices[0].x, 3.0f);
  EXPECT_EQ(vertices[0].diffuse, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(vertices[3].u, 0.5f);
  const auto& hidden = v.device.buffers[v.batches.items[1].vertexBuffer];
  // Batch 0's 12 records sort ahead of batch 1's, so Record(12) is the first corner of the texture
  // 9999 triangle.
  EXPECT_FLOAT_EQ(hidden[0].x, 0.0f);      // texture 9999 is written at the origin
  EXPECT_FLOAT_EQ(gl.Record(12).x, 7.0f);  // but kept for picking

  // Same counts: buffers are reused; a failing creation says so.
  const BufferHandle kept = b.vertexBuffer;
  ASSERT_TRUE(gl.Build(v.batches, v.device));
  EXPECT_EQ(v.batches.items[0].vertexBuffer, kept);
  std::vector<std::string> messages;
  SetMessageHandler([&](const std::string& m) { messages.push_back(m); });
  // The extra triangle changes batch 0's count, so Build must create a new buffer. failBuffers
  // makes that creation fail, and Build returns false after sending the message.
  tri(3, 9);
  gl.Sort();
  v.device.failBuffers = true;
  EXPECT_FALSE(gl.Build(v.batches, v.device));
  SetMessageHandler(nullptr);
  EXPECT_EQ(messages, std::vector<std::string>{"failing trying to build a dx8 vertex buffer!!!!"});
}

TEST(VertexLayer, PickFindsTheNearestFacingTriangle) {
  View v;
  TxGL& gl = v.gl;
  std::array<uint8_t, 8> tag{};
  v.viewport.Render();
  // With nothing recorded Pick misses and leaves the tag zeroed.
  EXPECT_FALSE(gl.Pick(v.viewport, 50, 50, tag));
  EXPECT_EQ(tag, (std::array<uint8_t, 8>{}));

  gl.Clear(-1);
  gl.LoadIdentity();
  auto facing = [&](uint8_t id, float z, bool front) {
    gl.SetTag({id, 0, 0, 0, 0, 0, 0, 0});
    if (front) {
      gl.Triangle(P(-1, -1, z), P(1, -1, z), P(0, 1, z));
    } else {
      gl.Triangle(P(-1, -1, z), P(0, 1, z), P(1, -1, z));
    }
  };
  // Which winding faces the eye is what the device draws; the back one is never hit.
  facing(1, 0, false);
  const bool firstWindingHit = gl.Pick(v.viewport, 50, 50, tag);
  gl.Clear(-1);
  gl.LoadIdentity();
  facing(1, 0, true);
  const bool secondWindingHit = gl.Pick(v.viewport, 50, 50, tag);
  // Exactly one of the two windings is hit. The winding found here is used for every triangle that
  // follows.
  EXPECT_NE(firstWindingHit, secondWindingHit);
  const bool front = secondWindingHit;

  gl.Clear(-1);
  gl.LoadIdentity();
  facing(7, 0, front);    // farther (the eye is at z = 5 looking to -z... scene y is flipped)
  facing(8, 2, front);    // nearer
  facing(9, 2, front);    // as near, later: the earlier one wins
  facing(10, 10, front);  // behind the eye
  // Tag 8 wins because it is nearer than 7, earlier than the equally near 9, and 10 lies behind
  // the eye at z 5.
  ASSERT_TRUE(gl.Pick(v.viewport, 50, 50, tag));
  EXPECT_EQ(tag[0], 8);
  EXPECT_FALSE(gl.Pick(v.viewport, 2, 2, tag));  // beside the triangles
  // A miss after a hit clears the tag.
  EXPECT_EQ(tag[0], 0);
}

TEST(Viewport, BuildSceneRunsTheCallbackOnceAndDrawsNothing) {
  View v;
  int callbacks = 0;
  v.viewport.renderCallback = [&] {
    ++callbacks;
    v.gl.Clear(-1);
    v.gl.LoadIdentity();
    v.gl.Triangle(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    v.gl.Sort();
    v.gl.Build(v.batches, v.device);
  };
  v.device.Forget();
  // The second BuildScene does not run the callback again. Building records no clear, scene, draw
  // or present calls.
  v.viewport.BuildScene();
  v.viewport.BuildScene();
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(v.viewport.sceneBuilt, 1);
  for (const std::string& op : v.device.Ops())
    EXPECT_TRUE(op != "Clear" && op != "BeginScene" && op != "DrawTriangles" && op != "Present")
        << op;
  // The frame that follows replays the built buffers.
  v.viewport.Render();
  EXPECT_EQ(callbacks, 1);
  const std::vector<std::string> ops = v.device.Ops();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "DrawTriangles"), 1);
}

// Only textures 3 and 8889 are in the atlas. Batch 0 sorts into a texture 3 range of one triangle
// and a texture 5 range of two. Batch 1 is drawn as wireframe with its own texture over both of
// its triangles.
TEST(Viewport, FrameSequence) {
  View v;
  v.atlas.AddTexture(3, 1, 1, new uint8_t[2]{1, 2}, true, 16);
  v.atlas.AddTexture(8889, 1, 1, new uint8_t[2]{3, 4}, true, 16);
  TxGL& gl = v.gl;
  int callbacks = 0;
  v.viewport.renderCallback = [&] {
    ++callbacks;
    gl.Clear(-1);
    gl.LoadIdentity();
    for (int t : {3, 5, 5}) {
      gl.SetTexture(t);
      gl.Triangle(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    }
    gl.SetBatch(1);
    gl.SetTexture(3);
    gl.Triangle(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    gl.Triangle(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    gl.Sort();
    gl.Build(v.batches, v.device);
  };
  v.batches.items[1].fillMode = FillMode::Wireframe;
  v.batches.items[1].textureId = 8889;
  v.batches.items[1].singleTexture = true;
  v.viewport.SetBackgroundColor(0x808000);
  v.viewport.Rebuild();
  EXPECT_EQ(callbacks, 1);
  v.device.Forget();
  v.viewport.Render();
  EXPECT_EQ(callbacks, 1);  // frames replay the buffers
  const auto ops = v.device.Ops();
  const std::vector<std::string> expected = {
      "SetSurfaceSize", "SetTransform", "SetTransform", "Clear", "BeginScene", "SetTransform",
      // batch 0: texture 3 range, then texture 5 (missing: batch texture 0, missing: none)
      "SetStream", "SetFillMode", "BindTexture", "BindTexture", "DrawTriangles", "BindTexture",
      "DrawTriangles",
      // batch 1: wireframe, one call with the batch's texture
      "SetStream", "SetFillMode", "BindTexture", "BindTexture", "DrawTriangles",
      // batch 2: empty
      "SetStream", "SetFillMode", "BindTexture", "EndScene", "Present"};
  EXPECT_EQ(ops, expected);
  auto find = [&](const std::string& op, int nth) -> const RecordingDevice::Call& {
    for (const auto& c : v.device.calls)
      if (c.op == op && nth-- == 0) return c;
    static RecordingDevice::Call none;
    return none;
  };
  // The clear uses the converted ARGB background colour. Each DrawTriangles call passes a start
  // vertex and a triangle count, so texture 5's range starts at vertex 3 with 2 triangles.
  EXPECT_EQ(find("Clear", 0).args[0], double(0xFF008080u));
  EXPECT_EQ(find("DrawTriangles", 0).args, (std::vector<double>{0, 1}));
  EXPECT_EQ(find("DrawTriangles", 1).args, (std::vector<double>{3, 2}));
  EXPECT_EQ(find("DrawTriangles", 2).args, (std::vector<double>{0, 2}));
  EXPECT_NE(find("BindTexture", 1).args[0], 0);  // texture 3
  EXPECT_EQ(find("BindTexture", 2).args[0], 0);  // texture 5 and batch texture 0 are missing
  EXPECT_NE(find("BindTexture", 4).args[0], 0);  // 8889 for the whole wireframe batch
  // The second SetFillMode belongs to the wireframe batch and passes 2.
  EXPECT_EQ(find("SetFillMode", 1).args[0], 2);

  // A lost context: textures come back from their pixels, buffers with the scene.
  v.viewport.RecreateDevices();
  v.viewport.Render();
  EXPECT_EQ(callbacks, 2);
  EXPECT_EQ(v.device.textures.back().pixels, (std::vector<uint8_t>{3, 4}));
}

TEST(Textures, Conversions) {
  // Opaque words double their 5-bit green into the 6-bit field: 0xFFFF gives green 62 and 0xFFDF.
  // The clear-top-bit word 0x7FFF comes out as 0xF81F.
  EXPECT_EQ(Convert1555To565(0x7FFF), 0xF81F);
  EXPECT_EQ(Convert1555To565(0xFFFF), 0xFFDF);
  EXPECT_EQ(Convert1555To565(0x8000), 0x0000);
  EXPECT_EQ(Convert1555To565(0x83E0), 0x07C0);
  uint8_t palette[768] = {};
  palette[3] = 63, palette[4] = 32, palette[5] = 0;
  palette[0] = 255, palette[1] = 0, palette[2] = 255;
  // Entries are multiplied by 4 and kept to 8 bits, so 255 gives 1020, which wraps to 252, and 63
  // gives 252.
  const auto colours = MakePalette(palette);
  EXPECT_EQ(colours[1], qRgb(252, 128, 0));
  EXPECT_EQ(colours[0], qRgb(252, 0, 252));
}

TEST(Textures, AtlasEntries) {
  RecordingDevice device;
  Td3dTexture_buffer atlas;
  atlas.SetDevice(&device);
  // Selecting an id that is not in the atlas gives id -1 and texture 0.
  atlas.Select(77);
  EXPECT_EQ(atlas.CurrentId(), -1);
  EXPECT_EQ(atlas.CurrentTexture(), 0u);
  std::vector<std::string> messages;
  SetMessageHandler([&](const std::string& m) { messages.push_back(m); });
  atlas.AddPages(QImage(512, 256, QImage::Format_RGB16), 0);
  atlas.AddPages(QImage(256, 300, QImage::Format_RGB16), 0);
  // Pages must be 256 wide and a multiple of 256 high. A non-16-bit image is skipped without a
  // message, so only two messages arrive and nothing is added.
  atlas.AddPages(QImage(256, 256, QImage::Format_RGB32), 0);  // not 16-bit: ignored
  SetMessageHandler(nullptr);
  EXPECT_EQ(messages, (std::vector<std::string>{"width have to be 256 pixels",
                                                "Height have to be multiple of 256 pixels"}));
  EXPECT_EQ(atlas.Count(), 0);
  EXPECT_FALSE(atlas.AddTexture(1, 1, 1, nullptr, false, 12));
  EXPECT_FALSE(atlas.RecreateTextures(-1));

  QImage bmp(300, 200, QImage::Format_RGB32);
  bmp.fill(qRgb(255, 0, 0));
  const auto path = (std::filesystem::temp_directory_path() / "ruvik-test.bmp").string();
  ASSERT_TRUE(bmp.save(QString::fromStdString(path), "BMP"));
  ASSERT_TRUE(atlas.LoadFromFile(8889, path));
  std::filesystem::remove(path);
  const ttexture_record* r = atlas.Entry(0);
  // The 300 by 200 picture grows to 512 by 256, the next powers of two, and solid red becomes
  // 0xF800.
  EXPECT_EQ(r->width, 512);
  EXPECT_EQ(r->height, 256);
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(r->pixels)[100], 0xF800);
  EXPECT_FALSE(atlas.LoadFromFile(8888, "/nonexistent/texture1.jpg"));
  // JPEG pictures load too (through libjpeg).
  QImage photo(64, 33, QImage::Format_RGB32);
  photo.fill(qRgb(0, 0, 255));
  const auto jpeg = (std::filesystem::temp_directory_path() / "ruvik-test.jpg").string();
  ASSERT_TRUE(photo.save(QString::fromStdString(jpeg), "JPG"));
  ASSERT_TRUE(atlas.LoadFromFile(8888, jpeg));
  std::filesystem::remove(jpeg);
  atlas.Select(8888);
  EXPECT_EQ(atlas.CurrentId(), 8888);
  EXPECT_EQ(atlas.Entry(0)->height, 64);  // 33 rounds up to 64
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(atlas.Entry(0)->pixels)[10] & 0x1F, 0x1F);
  ASSERT_TRUE(atlas.RecreateTextures(-1));
  // RecreateTextures works through the entries in key order, so 8889 is uploaded last and the last
  // upload is 512 wide.
  EXPECT_EQ(device.textures.back().width, 512);  // 8889 after 8888 in key order
}

TEST(Textures, BuildTexturesFromLevels) {
  for (int code : {1, 2, 3, 6, 7}) {
    SCOPED_TRACE(code);
    const fixture::Bytes file = fixture::MakeLevel(code);
    Ttrlevel l;
    ASSERT_EQ(l.LoadFromMemory(file.data(), file.size(), fixture::FileName(code)), 0);
    RecordingDevice device;
    Td3dTexture_buffer atlas;
    atlas.SetDevice(&device);
    ASSERT_EQ(BuildTextures(l, atlas, 0), l.numTextiles);
    atlas.Select(0);
    ASSERT_EQ(atlas.CurrentId(), 0);
    const auto* page = reinterpret_cast<const uint16_t*>(atlas.Entry(0)->pixels);
    // 8-bit levels go through the palette with each channel multiplied by 4 and kept to 8 bits.
    // Index 0 becomes red and blue 252 with green 0. Other levels convert the 16-bit word at byte
    // 600, which is texel 300.
    if (code <= 2) {
      // 8-bit pixel -> palette entry -> 5-6-5 of the entry times 4.
      const uint8_t index = fixture::TextileByte(300);
      const uint8_t* p = &l.Palette[3 * index];
      const uint16_t expected =
          index == 0 ? uint16_t(((252 >> 3) << 11) | (252 >> 3))
                     : uint16_t((((p[0] * 4) & 0xFF) >> 3) << 11 | (((p[1] * 4) & 0xFF) >> 2) << 5 |
                                (((p[2] * 4) & 0xFF) >> 3));
      EXPECT_EQ(page[300], expected);
    } else {
      uint16_t raw;
      std::memcpy(&raw, l.textiles16.data() + 600, 2);
      EXPECT_EQ(page[300], Convert1555To565(raw));
    }
  }
}

// Skips when the shared levels directory is missing. Every file except .md notes must give one
// atlas page per textile.
TEST(Textures, RealLevelsMakeOnePagePerTextile) {
  const std::string dir = RUVIK_SHARED_LEVELS;
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no real levels";
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() == ".md") continue;
    Ttrlevel l;
    ASSERT_EQ(l.Load(e.path().string()), 0);
    RecordingDevice device;
    Td3dTexture_buffer atlas;
    atlas.SetDevice(&device);
    EXPECT_EQ(BuildTextures(l, atlas, 0), l.numTextiles) << e.path();
    EXPECT_EQ(atlas.Count(), l.numTextiles);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The platform must be set before QGuiApplication is constructed, because the application picks
  // it up then.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
