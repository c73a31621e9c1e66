// Every room of every shared real level rebuilds cleanly, with every option.
#include <gtest/gtest.h>

#include <filesystem>

#include "level/messages.h"
#include "scene/pickname.h"
#include "scene/scene.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

// Runs over every shared level that can be found; with none present the test is skipped rather
// than failed.
TEST(RealLevels, EveryRoomRebuildsWithoutMessageOrIndexOutOfRange) {
  const std::vector<std::string> files = AllRealLevels();
  if (files.empty()) GTEST_SKIP() << "no shared levels";
  std::vector<std::string> messages;
  // Collects every message the level and scene code report while this handler is set, and keeps
  // the previous handler so it can be put back at the end.
  const MessageHandler old =
      SetMessageHandler([&](const std::string& m) { messages.push_back(m); });
  int rooms = 0, statics = 0, items = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    Session s;
    ASSERT_EQ(s.Open(file, RUVIK_CATALOG), 0);
    SceneState state;
    // PrepareScene builds the mesh table once per level, and every room and variant below reuses
    // that same state.
    PrepareScene(state, s.level);
    EXPECT_GT(state.meshes.count, 0);
    // The pointer map holds one entry per mesh pointer in the level.
    EXPECT_EQ(state.meshes.pointerMap.size(), size_t(s.level.numMeshPointers));
    // The walk finds every mesh a pointer names.
    for (size_t i = 0; i < state.meshes.pointerMap.size(); ++i)
      ASSERT_EQ(state.meshes.entries[size_t(state.meshes.pointerMap[i])].offset,
                int32_t(s.level.meshPointers[i]))
          << "mesh pointer " << i;
    TxGL gl;
    for (int r = 0; r < s.level.numRooms; ++r) {
      s.SelectRoom(r);
      // Variant 0 draws plainly, variant 1 uses the textured-room helper, and variant 2 draws both
      // room and objects as wireframe.
      for (int variant = 0; variant < 3; ++variant) {
        ViewOptions options;
        options.texturedRoom = variant == 1;
        options.wireframeObjects = variant == 2;
        options.wireframeRoom = variant == 2;
        EmitScene(gl, s, options, state);
        const SceneCounts& c = state.counts;
        EXPECT_EQ(c.skippedFaces, 0) << "room " << r;
        EXPECT_EQ(c.missing, 0) << "room " << r;
        EXPECT_EQ(c.rectangles, s.level.rooms[r].numRectangles) << "room " << r;
        EXPECT_EQ(c.triangles, s.level.rooms[r].numTriangles) << "room " << r;
        EXPECT_EQ(c.statics, s.level.rooms[r].numStatics) << "room " << r;
        // Moveables and sprites together must account for the room's whole item list.
        EXPECT_EQ(c.moveables + c.sprites, s.roomItemLists[r].count) << "room " << r;
        EXPECT_FALSE(state.sectorMap.isNull());
        // Every tag names something that is there.
        for (size_t i = 0; i < gl.Count(); ++i) {
          const PickName p = PickName::FromTag(gl.Record(i).tag);
          switch (p.kind) {
            case kPickRoomRectangle:
              // Face tags count from 1, so the room's face count is itself a valid index.
              ASSERT_LE(p.index, s.level.rooms[r].numRectangles);
              break;
            case kPickRoomTriangle:
              ASSERT_LE(p.index, s.level.rooms[r].numTriangles);
              break;
            case kPickStatic:
              ASSERT_LE(p.index, s.level.rooms[r].numStatics);
              break;
            case kPickItem:
              ASSERT_LT(int(p.index), int(s.itemList.size()));
              break;
            default:
              FAIL() << "kind " << int(p.kind);
          }
          const int32_t t = gl.Record(i).textureId;
          // A texture id must stay below the textile count plus two, or else be the textured-room
          // helper id.
          ASSERT_TRUE((t >= 0 && t < s.level.numTextiles + 2) || t == kTexturedRoomTexture)
              << "texture " << t;
        }
      }
      // The totals take the counts of the last variant drawn for the room, the wireframe one.
      rooms += 1;
      statics += state.counts.statics;
      items += state.counts.moveables + state.counts.sprites;
    }
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
  SetMessageHandler(old);
  // These thresholds only show that the shared levels were actually walked and drawn.
  EXPECT_GT(rooms, 100);
  EXPECT_GT(statics, 0);
  EXPECT_GT(items, 100);
}

}  // namespace
