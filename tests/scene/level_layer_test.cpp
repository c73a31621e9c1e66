// The whole-level layer on the shared real levels: room faces as the layer's
// quads and triangles would emit them corner by corner, the object texture
// table against the lookup per face, the batches against the vertex layer's
// own sort and build, an item's edit sent as that room's runs only, and the
// selected static marked over the layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inspector/edits.h"
#include "inspector/texts.h"
#include "scene/lighting.h"
#include "scene/scene_view.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

// Reports a fixed 640 by 480 size and ignores colour and frame requests, so a view can render
// without a window.
struct NullPanel : HostPanel {
  int Width() const override { return 640; }
  int Height() const override { return 480; }
  void SetBackgroundColor(uint32_t) override {}
  void RequestFrame() override {}
};

// One shared level open in a whole-level view through a recording device.
struct WholeView {
  Session session;
  RecordingDevice device;
  NullPanel panel;
  SceneView view;

  // Fails only when the session cannot open the file. The first render builds the whole-level
  // layer, so tests can read it straight after Open.
  bool Open(const std::string& file) {
    if (session.Open(file, RUVIK_CATALOG) != 0) return false;
    view.Attach(&device, &panel);
    view.SetSession(&session);
    view.OpenLevel();
    RangeOptions o;
    o.range = ViewRange::WholeLevel;
    view.SetRange(o);
    view.Viewport().Render();
    return true;
  }
  // After a session change, the view is rebuilt and then rendered, so the layer reflects the
  // change before it is checked.
  void Render() {
    view.Rebuild();
    view.Viewport().Render();
  }
};

// Positions, UVs and colours are compared with ==, so the drawn and reference paths must compute
// bit-identical floats.
bool SameRecord(const tvertex_record& a, const tvertex_record& b) {
  return a.batch == b.batch && a.textureId == b.textureId && a.tag == b.tag && a.x == b.x &&
         a.y == b.y && a.z == b.z && a.u == b.u && a.v == b.v && a.red == b.red &&
         a.green == b.green && a.blue == b.blue;
}

// A room's faces as DrawRoom drew them before it placed each vertex once:
// every corner through QuadColored or TriangleColored, its object texture
// looked up per face.
void ReferenceRoom(TxGL& gl, const Ttrlevel& level, int r, const ViewOptions& options) {
  const troom& room = level.rooms[size_t(r)];
  const RoomFrame f = ComputeRoomFrame(room);
  // Wireframe rooms draw into batch 1 and solid rooms into batch 0. Faces return to this batch
  // after each draw.
  const uint16_t batch = options.wireframeRoom ? 1 : 0;
  gl.SetColorValue(0xFFFFFF);
  const size_t count = Held(room.numVertices, room.vertices8);
  auto face = [&](const uint16_t* corners, size_t n, uint16_t texture, PickName name) {
    // A face with any corner at or past the held vertex count is skipped whole, before its tag,
    // texture or batch is set.
    for (size_t k = 0; k < n; ++k)
      if (corners[k] >= count) return;
    gl.SetTag(name.Tag());
    // When texturedRoom is on, the || short-circuits and skips the lookup, so t keeps this
    // default: the textured room page, unit-square UVs, not blended.
    FaceTexture t{kTexturedRoomTexture, {0, 0, 1, 0, 1, 1, 0, 1}, false};
    const bool textured = options.texturedRoom || GetFaceTextureOrGrey(level, texture, t);
    TxGL::VC p[4];
    for (size_t k = 0; k < n; ++k) {
      const RoomPoint v = RoomVertexPosition(room, corners[k], level.LevelVersion);
      LightColour c =
          options.lighting ? RoomVertexColour(room, corners[k], level.LevelVersion) : LightColour{};
      // Only faces whose texture lookup failed are darkened. Faces drawn with the textured room
      // image never are.
      if (!textured) c = Darken(c, kNoTextureGrey);
      // x is centred by half the sector count, and y and z are flipped. For example, in a room 4
      // sectors wide, a vertex at x 1024 lands at 1 - 2 = -1.
      p[k] = TxGL::VC{float(v.x / 1024.0 - room.numXSectors / 2.0),
                      float(f.offsetY - v.y / 1024.0),
                      float(room.numZSectors / 2.0 - v.z / 1024.0),
                      c.r,
                      c.g,
                      c.b,
                      t.uv[2 * k],
                      t.uv[2 * k + 1]};
    }
    // A blended face may go to a different batch through FaceBatch. The room batch is restored
    // after the draw, so the next face starts from it.
    gl.SetBatch(FaceBatch(batch, t.blended));
    gl.SetTexture(t.page);
    if (n == 4) {
      gl.QuadColored(p[0], p[1], p[2], p[3]);
    } else {
      gl.TriangleColored(p[0], p[1], p[2]);
    }
    gl.SetBatch(batch);
  };
  // Rectangles come before triangles, and pick indices start at 1. For example, the third
  // rectangle is tagged index 3.
  for (size_t n = 0; n < Held(room.numRectangles, room.rectangles10); ++n)
    face(room.rectangles10[n].vertices, 4, room.rectangles10[n].texture,
         PickName{kPickRoomRectangle, uint16_t(n + 1)});
  for (size_t n = 0; n < Held(room.numTriangles, room.triangles8); ++n)
    face(room.triangles8[n].vertices, 3, room.triangles8[n].texture,
         PickName{kPickRoomTriangle, uint16_t(n + 1)});
}

TEST(LevelLayer, RoomFacesAndTextureTableMatchTheCornerByCornerDrawing) {
  const std::vector<std::string> files = AllRealLevels();
  if (files.empty()) GTEST_SKIP() << "no shared levels";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    Session s;
    ASSERT_EQ(s.Open(file, RUVIK_CATALOG), 0);
    const Ttrlevel& level = s.level;
    const std::vector<FaceTexture> table = FaceTextures(level);
    // The table has one entry per held object texture. At most the first 0x1000 are checked
    // against the per-face lookup below.
    ASSERT_EQ(table.size(), Held(level.numObjectTextures, level.objectTextures));
    for (size_t t = 0; t < std::min<size_t>(table.size(), 0x1000); ++t) {
      FaceTexture one;
      ASSERT_TRUE(GetFaceTexture(level, uint16_t(t), one));
      ASSERT_EQ(table[t].page, one.page) << t;
      ASSERT_EQ(table[t].uv, one.uv) << t;
      ASSERT_EQ(table[t].blended, one.blended) << t;
    }
    // There are three variants. 0 is lit with the texture table, 1 is unlit, and 2 is lit with the
    // textured room image. Only variant 0 hands DrawRoom the table.
    for (int variant = 0; variant < 3; ++variant) {
      ViewOptions options;
      options.lighting = variant != 1;
      options.texturedRoom = variant == 2;
      for (int r = 0; r < level.numRooms; ++r) {
        TxGL drawn, reference;
        // Both recorders get the same transform, so the records compare in the same space.
        for (TxGL* gl : {&drawn, &reference}) {
          gl->LoadIdentity();
          gl->Scale(2, 2, 2);
          gl->Translate(1.5f, -2, 3);
        }
        RoomFrame frame;
        DrawRoom(drawn, level, r, options, frame, variant == 0 ? &table : nullptr);
        ReferenceRoom(reference, level, r, options);
        // The counts must match first, then every record in the same order.
        ASSERT_EQ(drawn.Count(), reference.Count()) << "room " << r;
        for (size_t i = 0; i < drawn.Count(); ++i)
          ASSERT_TRUE(SameRecord(drawn.Record(i), reference.Record(i)))
              << "room " << r << " vertex " << i << " variant " << variant;
      }
    }
  }
}

// The layer's batches hold what the vertex layer's own sort and build make
// of the drawn rooms' records, in drawing order.
void ExpectBatchesAsSorted(WholeView& w) {
  // Replays every emitted record of the drawn rooms, in the layer's room order, into a fresh
  // recorder. It then sorts and builds that recorder on the same device and compares the result
  // with the layer's batches.
  const LevelLayer& layer = w.view.Layer3D();
  TxGL reference;
  reference.Clear(-1);
  for (const int r : layer.rooms) {
    const TxGL& gl = layer.Chunk(r)->gl;
    for (size_t i = 0; i < gl.EmittedCount(); ++i) {
      const tvertex_record& v = gl.Emitted(i);
      reference.SetBatch(v.batch);
      reference.SetTexture(v.textureId);
      reference.SetTag(v.tag);
      reference.VertexAt({v.x, v.y, v.z}, v.red, v.green, v.blue, v.u, v.v);
    }
  }
  reference.Sort();
  TVertexBuffer_array batches;
  PrepareSceneBatches(batches);
  ASSERT_TRUE(reference.Build(batches, w.device));
  for (size_t b = 0; b < batches.items.size(); ++b) {
    SCOPED_TRACE("batch " + std::to_string(b));
    const Tvbuffer &got = layer.batches.items[b], &want = batches.items[b];
    EXPECT_EQ(got.triangleCount, want.triangleCount);
    // An empty batch has no ranges or buffer to compare.
    if (want.triangleCount == 0) continue;
    EXPECT_EQ(got.rangeCount, want.rangeCount);
    EXPECT_EQ(got.rangeTriangles, want.rangeTriangles);
    EXPECT_EQ(got.rangeTextures, want.rangeTextures);
    // Both buffers are looked up by id in the recording device, and their raw uploaded bytes must
    // be identical.
    const std::vector<Vertex24>& a = w.device.buffers[got.vertexBuffer];
    const std::vector<Vertex24>& c = w.device.buffers[want.vertexBuffer];
    ASSERT_EQ(a.size(), c.size());
    EXPECT_TRUE(SameBytes(a.data(), c.data(), a.size() * sizeof(Vertex24)));
  }
}

TEST(LevelLayer, BatchesHoldWhatTheLayersSortAndBuildMake) {
  const std::vector<std::string> files = AllRealLevels();
  if (files.empty()) GTEST_SKIP() << "no shared levels";
  int checked = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    WholeView w;
    ASSERT_TRUE(w.Open(file));
    // A level whose layer has no vertices has no batches worth comparing. At least one level must
    // still be checked.
    if (w.view.Layer3D().vertices == 0) continue;  // a level of one empty room
    ExpectBatchesAsSorted(w);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(LevelLayer, AnItemsEditSendsOnlyItsRoomsRuns) {
  const std::vector<std::string> files = AllRealLevels();
  if (files.empty()) GTEST_SKIP() << "no shared levels";
  int checked = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    WholeView w;
    ASSERT_TRUE(w.Open(file));
    const LevelLayer& layer = w.view.Layer3D();
    // The first item drawn as a moveable or a sprite.
    int item = -1, room = -1;
    for (const int r : layer.rooms) {
      const TxGL& gl = layer.Chunk(r)->gl;
      for (size_t i = 0; i < gl.EmittedCount() && item < 0; ++i) {
        const PickName p = PickName::FromTag(gl.Emitted(i).tag);
        // Only a tag for an item below the placed item count qualifies, and the room whose chunk
        // emitted it is kept.
        if (p.kind == kPickItem && p.index < PlacedItemCount(w.session.level))
          item = p.index, room = r;
      }
      if (item >= 0) break;
    }
    // With a single room, its run would be every vertex, and the EXPECT_LT check on sent below
    // could not hold.
    if (item < 0 || layer.rooms.size() < 2) continue;  // nothing to edit, or one room
    // Half a sector to a sector along x (the box counts half sectors).
    const int32_t x = w.session.level.items1[size_t(item)].x;
    // Clears the recorded calls, so the uploads counted below are this edit's only.
    w.device.Forget();
    // For example, x 3000 gives 3000 / 512 + 1 = 6, one half sector past the 5 that x already
    // spans.
    const Change change = ChangeItemX(w.session, item, x / 512 + 1);
    ASSERT_TRUE(change.modified);
    w.view.LevelEdited(change);
    w.Render();
    size_t sent = 0, wholes = 0;
    for (const RecordingDevice::Call& c : w.device.calls) {
      // The third argument of UnlockRange is the number of vertices it sends.
      if (c.op == "UnlockRange") sent += size_t(c.args[2]);
      if (c.op == "Unlock") {
        // The selection layer's own small batches are written whole.
        for (const Tvbuffer& b : layer.batches.items) wholes += b.vertexBuffer == c.args[0];
      }
    }
    // Exactly one room chunk is re-emitted and patched in place, with no layer batch rewritten
    // whole.
    EXPECT_EQ(layer.work.emitted, 1);
    EXPECT_EQ(layer.work.patched, 1);
    EXPECT_EQ(wholes, 0u);
    // The vertices sent equal that room's emitted count, and they must be fewer than the whole
    // layer.
    EXPECT_EQ(sent, layer.Chunk(room)->gl.EmittedCount());
    EXPECT_LT(sent, layer.vertices);
    // The patched batches must still equal a sort and build from scratch.
    ExpectBatchesAsSorted(w);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(LevelLayer, TheSelectedStaticIsMarkedOverTheWholeLevel) {
  const std::vector<std::string> files = AllRealLevels();
  if (files.empty()) GTEST_SKIP() << "no shared levels";
  int checked = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    WholeView w;
    ASSERT_TRUE(w.Open(file));
    int room = -1;
    for (int r = 0; r < w.session.level.numRooms && room < 0; ++r)
      if (RoomStaticCount(w.session.level, w.session.level.rooms[size_t(r)]) > 1) room = r;
    if (room < 0) continue;
    auto marked = [&] {
      size_t n = 0;
      // Counts records in the view's layer that are tagged as static 2 and lie in batch 1.
      for (size_t i = 0; i < w.view.Layer().Count(); ++i) {
        const tvertex_record& v = w.view.Layer().Record(i);
        if (PickName::FromTag(v.tag) == PickName{kPickStatic, 2} && v.batch == 1) ++n;
      }
      return n;
    };
    w.session.SelectRoom(room);
    // With no static selected, nothing may be marked.
    w.session.selectedStatic = -1;
    w.Render();
    EXPECT_EQ(marked(), 0u);
    // selectedStatic 1 is tagged as pick index 2, one above, just as face n is tagged n + 1.
    w.session.selectedStatic = 1;
    w.Render();
    // As many vertices as the static has in the layer.
    size_t solid = 0;
    const TxGL& gl = w.view.Layer3D().Chunk(room)->gl;
    for (size_t i = 0; i < gl.EmittedCount(); ++i) {
      const PickName p = PickName::FromTag(gl.Emitted(i).tag);
      solid += p.kind == kPickStatic && p.index == 2;
    }
    EXPECT_GT(solid, 0u);
    // The marking must cover exactly as many vertices as the static has in its room's chunk.
    EXPECT_EQ(marked(), solid);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
