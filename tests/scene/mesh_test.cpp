// The mesh walk, skins, frames and rotations, statics and items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "level/messages.h"
#include "scene/meshes.h"
#include "scene/pickname.h"
#include "scene/scene.h"
#include "tests/scene/scene_fixture.h"

using namespace ruvik;
using namespace scenetest;

namespace {

// Centre, radius, vertex count and vertices.
void MeshHead(Words& w, int vertices) {
  w << 1 << 2 << 3;
  w.Long(500);
  w << vertices;
  for (int i = 0; i < vertices; ++i) w << 100 * i << -50 * i << 10 * i;
}

// Puts the words in as the level's mesh data and walks them.
Tmesh_list Walk(Ttrlevel& level, const Words& w) {
  level.meshData = w.w;
  level.numMeshData = int32_t(w.w.size());
  Tmesh_list list;
  BuildMeshList(list, level);
  return list;
}

TEST(MeshList, FirstGameWalkSkipsTwoBytesAfterMeshesOfTwoModFour) {
  Ttrlevel level;
  level.LevelVersion = kTR1;
  Words w;
  // 17 words (34 bytes): two padding bytes follow.
  MeshHead(w, 1);
  w << 1 << 7 << 8 << 9;  // one normal
  w << 0 << 0 << 0 << 0;  // no faces
  w << 0xDEAD;            // padding
  // 14 words (28 bytes): no padding.
  MeshHead(w, 1);
  w << 0 << 0 << 0 << 0 << 0;
  // A third mesh with one coloured triangle (8 bytes).
  MeshHead(w, 3);
  w << 0 << 0 << 0 << 0 << 1 << 0 << 1 << 2 << 5;
  level.meshPointers = {64, 0, 36, 999};
  level.numMeshPointers = 4;
  const Tmesh_list list = Walk(level, w);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.entries[0].offset, 0);
  EXPECT_EQ(list.entries[1].offset, 36);
  EXPECT_EQ(list.entries[2].offset, 64);
  EXPECT_EQ(list.entries[0].numNormals, 1);
  EXPECT_EQ(list.entries[0].normals[0].y, 8);
  EXPECT_EQ(list.entries[0].radius, 500);
  EXPECT_EQ(list.entries[2].vertices[2].x, 200);
  ASSERT_EQ(list.entries[2].colouredTriangles.size(), 1u);
  EXPECT_EQ(list.entries[2].colouredTriangles[0].texture, 5);
  EXPECT_EQ(list.pointerMap, (std::vector<int32_t>{2, 0, 1, 0}));
  EXPECT_EQ(FindMeshByOffset(list, 36), 1);
  EXPECT_EQ(FindMeshByOffset(list, 37), 0);
}

TEST(MeshList, FourthGameNegativeNormalCountReadsLightValues) {
  Ttrlevel level;
  level.LevelVersion = kTR4;
  Words w;
  MeshHead(w, 2);
  w << -2 << 0x1111 << 0x2222;           // two light values
  w << 1 << 0 << 1 << 1 << 0 << 7 << 3;  // one 12-byte rectangle with effects
  w << 0;                                // no triangles: 23 words, padded
  w << 0;
  MeshHead(w, 0);
  w << 0 << 0 << 0;
  const Tmesh_list list = Walk(level, w);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.entries[0].numNormals, -2);
  EXPECT_EQ(list.entries[0].lights, (std::vector<int16_t>{0x1111, 0x2222}));
  ASSERT_EQ(list.entries[0].texturedRectangles.size(), 1u);
  EXPECT_EQ(list.entries[0].texturedRectangles[0].texture, 7);
  EXPECT_EQ(list.entries[0].texturedRectangles[0].effects, 3);
  EXPECT_EQ(list.entries[1].offset, 48);
}

TEST(MeshList, MeshesBeyondTheCapacitiesAreKeptEmptyAndTheWalkGoesOn) {
  Ttrlevel level;
  level.LevelVersion = kTR4;
  Words w;
  MeshHead(w, kMeshVertexCapacity + 1);
  w << 0 << 0 << 0;
  const size_t second = w.Bytes() + (w.Bytes() % 4);
  if (w.Bytes() % 4) w << 0;
  MeshHead(w, 1);
  w << 0 << 0 << 0;
  const Tmesh_list list = Walk(level, w);
  ASSERT_EQ(list.count, 2);
  EXPECT_TRUE(list.entries[0].overCapacity);
  EXPECT_TRUE(list.entries[0].vertices.empty());
  EXPECT_EQ(list.entries[1].offset, int32_t(second));
  EXPECT_EQ(list.entries[1].vertices.size(), 1u);
}

TEST(MeshList, MeshCutShortByTheEndOfTheDataEndsTheWalk) {
  Ttrlevel level;
  level.LevelVersion = kTR2;
  Words w;
  MeshHead(w, 1);
  w << 0 << 0 << 0 << 0 << 0;  // a complete mesh of 28 bytes
  MeshHead(w, 40);             // vertices promised beyond the data
  w.w.resize(w.w.size() - 60);
  level.meshData = w.w;
  level.numMeshData = int32_t(w.w.size()) + 100;  // a count larger than the array
  Tmesh_list list;
  BuildMeshList(list, level);
  EXPECT_EQ(list.count, 1);
}

// Mesh data of three meshes (TR1-TR3 layout), each one triangle textured
// with object texture e (whose page is e).
Ttrlevel SkinLevel(int version) {
  Ttrlevel level;
  level.LevelVersion = version;
  level.LoadedMarker = true;
  Words w;
  for (int e = 0; e < 3; ++e) {
    MeshHead(w, 3);
    w << 0 << 0 << 1 << 0 << 1 << 2 << e << 0 << 0;  // 24 words
    AddObjectTexture(level, uint16_t(e),
                     {1, 0, 1, 0, 255, 255, 1, 0, 255, 255, 255, 255, 0, 0, 0, 0});
  }
  level.meshData = w.w;
  level.numMeshData = int32_t(w.w.size());
  level.meshPointers = {0, 48, 96, 0, 0};
  level.numMeshPointers = 5;
  return level;
}

void AddMoveable(Ttrlevel& level, uint32_t objectId, uint16_t meshes, uint16_t first) {
  Moveable m{};
  m.objectId = objectId;
  m.numMeshes = meshes;
  m.startingMesh = first;
  m.animation = -1;
  level.moveables.push_back(m);
  level.numMoveables = int32_t(level.moveables.size());
}

// The page of every triangle drawn, in order.
std::vector<int> PagesOf(const TxGL& gl) {
  std::vector<int> pages;
  for (size_t i = 0; i < gl.Count(); i += 3) pages.push_back(gl.Record(i).textureId);
  return pages;
}

TEST(Skin, MeshesAtEntryZeroTakeTheSkinMeshExceptTheExemptPair) {
  struct Case {
    int version;
    uint32_t skinId;
  };
  for (const Case c : {Case{kTR3, 315}}) {
    Ttrlevel level = SkinLevel(c.version);
    AddMoveable(level, c.skinId, 2, 1);  // the skin: entries 1 and 2
    AddMoveable(level, 0, 2, 3);         // moveable 1: two meshes at entry 0
    AddMoveable(level, 77, 2, 3);        // moveable 2: likewise
    Tmesh_list list;
    BuildMeshList(list, level);
    EXPECT_EQ(list.skinStartMesh, 1);
    EXPECT_EQ(list.skinExceptMoveable, 1);
    EXPECT_EQ(list.skinExceptMesh, 2);
    for (int m : {1, 2}) {
      TxGL gl;
      gl.Clear(-1);
      gl.LoadIdentity();
      DrawMoveable(gl, list, level, m, 0, 0, 0, 0, 0.1, 0, 0);
      // (1, 2) is exempt and keeps entry 0.
      EXPECT_EQ(PagesOf(gl), m == 1 ? (std::vector<int>{1, 0}) : (std::vector<int>{1, 2}));
    }
  }
}

TEST(Skin, SkinObjectAndExemptPairByGeneration) {
  struct Case {
    int version;
    uint32_t skinId;
    int exceptMoveable, exceptMesh;
  };
  for (const Case c : {Case{kTR1, 0, 0, 1}, Case{kTR2, 0, 0, 1}, Case{kTR3, 315, 1, 2},
                       Case{kTR4, 8, 1, 11}, Case{kTRC, 8, 1, 11}}) {
    Ttrlevel level;
    level.LevelVersion = c.version;
    AddMoveable(level, 5, 1, 9);
    AddMoveable(level, c.skinId, 1, 4);
    AddMoveable(level, c.skinId, 1, 6);
    Tmesh_list list;
    BuildMeshList(list, level);
    EXPECT_EQ(list.skinStartMesh, 4) << c.version;
    EXPECT_EQ(list.skinExceptMoveable, c.exceptMoveable) << c.version;
    EXPECT_EQ(list.skinExceptMesh, c.exceptMesh) << c.version;
  }
  Ttrlevel none;
  none.LevelVersion = kTR4;
  AddMoveable(none, 5, 1, 9);
  Tmesh_list list;
  BuildMeshList(list, none);
  EXPECT_EQ(list.skinStartMesh, 0);
}

TEST(Rotation, DecodesBothEncodingsAndWordOrders) {
  const uint32_t three = (256u << 20) | (512u << 10) | 128u;  // 90, 180, 45 degrees
  const uint16_t high = uint16_t(three >> 16), low = uint16_t(three & 0xFFFF);
  struct Case {
    uint16_t first, second;
    int version;
    double rx, ry, rz;
    int words;
  };
  for (const Case c : {
           Case{high, low, kTR3, 90, 180, 45, 2},
           Case{low, high, kTR1, 90, 180, 45, 2},  // the first game: low word first
           Case{0x8000 | 1024, 0, kTR4, 0, 90, 0, 1},
           Case{0x4000 | 256, 0, kTR2, 90, 0, 0, 1},
           Case{0xC000 | 2048, 0, kTRC, 0, 0, 180, 1},
           Case{0x8000 | 256, 0, kTR3, 0, 90, 0, 1},
       }) {
    const FrameRotation r = DecodeRotation(c.first, c.second, c.version);
    EXPECT_DOUBLE_EQ(r.rx, c.rx) << c.first;
    EXPECT_DOUBLE_EQ(r.ry, c.ry) << c.first;
    EXPECT_DOUBLE_EQ(r.rz, c.rz) << c.first;
    EXPECT_EQ(r.words, c.words) << c.first;
  }
}

TEST(Yaw, HighByteInStepsOf45) {
  const std::map<uint16_t, double> table = {{0x0000, 0},   {0x1FFF, 0},   {0x2000, 315},
                                            {0x4000, 270}, {0x8000, 180}, {0xC000, 90},
                                            {0xE000, 45},  {0xFFFF, 45},  {0x3FFF, 315}};
  for (const auto& [angle, yaw] : table) EXPECT_DOUBLE_EQ(QuantisedYaw(angle), yaw) << angle;
}

Animation Anim(uint32_t frameByteOffset, uint8_t frameSize) {
  Animation a{};
  std::memcpy(a.raw, &frameByteOffset, 4);
  a.raw[5] = frameSize;
  return a;
}

TEST(Frames, CountsAndOffsets) {
  Ttrlevel level;
  level.LevelVersion = kTR4;
  AddMoveable(level, 1, 2, 0);
  AddMoveable(level, 2, 1, 0);
  AddMoveable(level, 3, 1, 0);
  level.moveables[0].animation = 0;
  level.moveables[2].animation = 2;
  level.moveables[1].frameOffset = 30;
  level.animations = {Anim(0, 11), Anim(44, 11), Anim(88, 9)};
  level.numAnimations = 3;
  level.numFrames = 80;
  EXPECT_EQ(GetAnimationCount(level, 0), 2);
  EXPECT_EQ(GetAnimationCount(level, 1), 0);
  EXPECT_EQ(GetAnimationCount(level, 2), 1);
  EXPECT_EQ(GetAnimationCount(level, 3), 0);
  EXPECT_EQ(GetFrameCount(level, 0, 0), 2);
  EXPECT_EQ(GetFrameCount(level, 0, 1), 2);
  EXPECT_EQ(GetFrameCount(level, 2, 0), 4);  // last animation: up to numFrames
  EXPECT_EQ(GetFrameCount(level, 1, 0), 0);
  EXPECT_EQ(GetFrameCount(level, 0, 2), 0);
  EXPECT_EQ(GetFrameCount(level, -1, 0), 0);
  EXPECT_EQ(GetFrameOffset(level, 0, 0, 1), 11);
  EXPECT_EQ(GetFrameOffset(level, 0, 1, 5), 33);  // frame clamped to the last
  EXPECT_EQ(GetFrameOffset(level, 2, 0, 3), 71);
  EXPECT_EQ(GetFrameOffset(level, 1, 0, 0), -1);  // no animations
  EXPECT_EQ(GetFrameOffset(level, 5, 0, 0), -1);
  EXPECT_EQ(GetFrameOffset(level, -1, 0, 0), 0);
  // The first games: frame size from the mesh count.
  level.LevelVersion = kTR1;
  EXPECT_EQ(GetFrameCount(level, 0, 0), 22 / 14);
  EXPECT_EQ(GetFrameOffset(level, 0, 1, 0), 22);
}

TEST(DrawMoveable, RootOffsetAndRotationFromTheFirstFrame) {
  Ttrlevel level = SkinLevel(kTR2);
  AddMoveable(level, 9, 1, 1);
  level.moveables[0].animation = 0;
  level.animations = {Anim(0, 11)};
  level.numAnimations = 1;
  // Bounding box (6 words), root offset (1000, -2000, 3000), ry 90 (one axis).
  level.frames = {0, 0, 0, 0, 0, 0, 1000, uint16_t(-2000), 3000, 0x8000 | 256, 0};
  level.numFrames = 11;
  Tmesh_list list;
  BuildMeshList(list, level);
  TxGL gl;
  gl.Clear(-1);
  gl.LoadIdentity();
  DrawMoveable(gl, list, level, 0, 0, 0, 0, 0, 0.1, 0, 0);
  ASSERT_EQ(gl.Count(), 3u);
  // Triangle vertex 0 of the mesh is (0, 0, 0): it lands on the root offset
  // (1, 2, -3), y negated once more by the layer.
  EXPECT_NEAR(gl.Record(0).x, 1, 1e-5);
  EXPECT_NEAR(gl.Record(0).y, -2, 1e-5);
  EXPECT_NEAR(gl.Record(0).z, -3, 1e-5);
  EXPECT_EQ(gl.depth, 0);
}

TEST(DrawMoveable, UnbalancedTreeAndMissingFramesReadNothingOutside) {
  Ttrlevel level = SkinLevel(kTR2);
  AddMoveable(level, 9, 3, 1);
  level.moveables[0].meshTree = 2;  // entries beyond the tree array read as zero
  level.meshTrees = {0, 0, 1, 0, 0, 0, 1};
  level.numMeshTrees = 7;
  Tmesh_list list;
  BuildMeshList(list, level);
  TxGL gl;
  gl.Clear(-1);
  gl.LoadIdentity();
  gl.PushMatrix();
  const int8_t depth = gl.depth;
  const Matrix before = gl.current;
  DrawMoveable(gl, list, level, 0, 1, 2, 3, 90, 0.1, 0, 0);
  EXPECT_EQ(gl.depth, depth);
  EXPECT_EQ(gl.current, before);
  EXPECT_EQ(gl.Count(), 9u);
  // Out of range or no level: nothing.
  DrawMoveable(gl, list, level, 1, 0, 0, 0, 0, 0.1, 0, 0);
  level.LoadedMarker = false;
  DrawMoveable(gl, list, level, 0, 0, 0, 0, 0, 0.1, 0, 0);
  EXPECT_EQ(gl.Count(), 9u);
}

TEST(FlatColour, ByGeneration) {
  Ttrlevel level;
  level.Palette[0] = 255, level.Palette[1] = 0, level.Palette[2] = 255;  // entry 0 as loaded
  level.Palette[3] = 10, level.Palette[4] = 20, level.Palette[5] = 30;
  level.Palette16[8] = 1, level.Palette16[9] = 2, level.Palette16[10] = 3;
  level.LevelVersion = kTR1;
  EXPECT_EQ(GetFlatColour(level, 0x0200), (FlatColour{255, 3, 255}));
  EXPECT_EQ(GetFlatColour(level, 0x0201), (FlatColour{43, 83, 123}));
  level.LevelVersion = kTR3;
  EXPECT_EQ(GetFlatColour(level, 0x0201), (FlatColour{1, 2, 3}));
  level.LevelVersion = kTR4;
  EXPECT_EQ(GetFlatColour(level, 0x0201), (FlatColour{0, 0, 0}));
}

TEST(DrawMesh, FlatFacesKeepTheirColourOnTheDefaultTexture) {
  Ttrlevel level;
  level.LevelVersion = kTR2;
  level.Palette16[4 * 5] = 10, level.Palette16[4 * 5 + 1] = 20, level.Palette16[4 * 5 + 2] = 30;
  Words w;
  MeshHead(w, 4);
  w << 0 << 0 << 0 << 1 << 0 << 1 << 2 << 3 << 0x0500 << 0;
  const Tmesh_list list = Walk(level, w);
  TxGL gl;
  gl.Clear(-1);
  gl.LoadIdentity();
  gl.DefaultTexture = kTexturedRoomTexture;
  gl.SetColorValue(0x0000FF);  // red, as for a selected item
  DrawMesh(gl, list, level, 0, 0, 0, 0, 0, 0.1, MeshColourMode::Current, 0xFFFFFF);
  ASSERT_EQ(gl.Count(), 6u);
  EXPECT_EQ(gl.Record(0).textureId, kTexturedRoomTexture);
  EXPECT_EQ(gl.Record(0).red, 10);
  EXPECT_EQ(gl.Record(0).green, 20);
  EXPECT_EQ(gl.Record(0).blue, 30);
  EXPECT_EQ(gl.red, 255);  // the current colour comes back
  EXPECT_EQ(gl.green, 0);
  // A quad is emitted from its second corner: mesh vertex 1 (100, -50, 10)
  // at (0.1, 0.05, -0.01) in the layer's input, y negated once more by it.
  EXPECT_NEAR(gl.Record(0).x, 0.1, 1e-6);
  EXPECT_NEAR(gl.Record(0).y, -0.05, 1e-6);
  EXPECT_NEAR(gl.Record(0).z, -0.01, 1e-6);
  // An entry beyond the list draws nothing.
  DrawMesh(gl, list, level, 5, 0, 0, 0, 0, 0.1, MeshColourMode::Current, 0xFFFFFF);
  EXPECT_EQ(gl.Count(), 6u);
}

// A session with one room, a moveable and items standing in it.
struct ItemScene {
  Session s;
  SceneState state;
  ItemScene(int version = kTR4) {
    Ttrlevel& level = s.level;
    level.LevelVersion = version;
    AddRoom(level, 2, 2);
    Words w;
    MeshHead(w, 3);
    if (version >= kTR4) {
      w << 0 << 0 << 1 << 0 << 1 << 2 << 0 << 0;
    } else {
      w << 0 << 0 << 1 << 0 << 1 << 2 << 0 << 0 << 0;
    }
    level.meshData = w.w;
    level.numMeshData = int32_t(w.w.size());
    level.meshPointers = {0};
    level.numMeshPointers = 1;
    AddObjectTexture(level, 1, {1, 0, 1, 0, 255, 255, 1, 0, 255, 255, 255, 255, 0, 0, 0, 0});
    AddObjectTexture(level, 0, {1, 0, 1, 0, 255, 255, 1, 0, 255, 255, 255, 255, 0, 0, 0, 0});
    AddMoveable(level, 5, 1, 0);
    for (int i = 0; i < 3; ++i) {
      Item1 it{};
      it.objectId = int16_t(i == 2 ? 99 : 5);
      it.x = 512 + 1024 * i;
      level.items1.push_back(it);
      level.items2.push_back(Item2{});
    }
    level.numItems = 3;
    AiObject ai{};
    ai.objectId = 5;
    level.aiObjects.push_back(ai);
    level.numAiObjects = 1;
    OpenSession(s);
    s.catalog[5].moveableSlot = 0;
    s.roomItemLists[0].items = {0, 1, 2, 3};
    s.roomItemLists[0].count = 4;
    s.itemList = {"Lara.-0", "Lara.-1", "Moveable Id#99.-2", "Lara.-3"};
    PrepareScene(state, level);
  }
};

// Batch and colour of the first record of each item, by combined index.
std::map<int, std::pair<int, int>> ItemBatches(const TxGL& gl) {
  std::map<int, std::pair<int, int>> out;
  for (size_t i = 0; i < gl.Count(); ++i) {
    const PickName p = PickName::FromTag(gl.Record(i).tag);
    if (p.kind == kPickItem && !out.count(p.index))
      out[p.index] = {gl.Record(i).batch,
                      gl.Record(i).red * 65536 + gl.Record(i).green * 256 + gl.Record(i).blue};
  }
  return out;
}

TEST(DrawItems, SelectedItemIsRedInBatchTwoOrZeroUnderWireframeObjects) {
  ItemScene scene;
  std::vector<std::string> messages;
  const MessageHandler old =
      SetMessageHandler([&](const std::string& m) { messages.push_back(m); });
  scene.s.selectedItem = 1;
  TxGL gl;
  ViewOptions options;
  EmitScene(gl, scene.s, options, scene.state);
  auto b = ItemBatches(gl);
  ASSERT_EQ(b.size(), 3u);  // item 2 has no moveable
  EXPECT_EQ(b[0], std::make_pair(0, 0xFFFFFF));
  EXPECT_EQ(b[1], std::make_pair(2, 0xFF0000));
  EXPECT_EQ(b[3], std::make_pair(0, 0xFFFFFF));  // the AI object
  options.wireframeObjects = true;
  EmitScene(gl, scene.s, options, scene.state);
  b = ItemBatches(gl);
  EXPECT_EQ(b[0], std::make_pair(1, 0xFFFFFF));
  EXPECT_EQ(b[1], std::make_pair(0, 0xFF0000));
  // The missing object is told once per level, not at every rebuild.
  EXPECT_EQ(messages, (std::vector<std::string>{"Object ID 99 is missing."}));
  PrepareScene(scene.state, scene.s.level);
  EmitScene(gl, scene.s, options, scene.state);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(scene.state.counts.moveables, 3);
  EXPECT_EQ(scene.state.counts.missing, 1);
  options.hideItems = true;
  EmitScene(gl, scene.s, options, scene.state);
  EXPECT_TRUE(ItemBatches(gl).empty());
  SetMessageHandler(old);
}

TEST(DrawItems, ItemsStandWhereTheRoomFramePutsThem) {
  ItemScene scene;
  scene.s.level.items1[0].y = -1024;
  scene.s.level.items1[0].z = 1024;
  TxGL gl;
  gl.Clear(-1);
  gl.LoadIdentity();
  RoomFrame frame = ComputeRoomFrame(scene.s.level.rooms[0]);
  ItemDrawContext context;
  context.catalog = &scene.s.catalog;
  const std::vector<uint16_t> only = {0};
  context.roomItems = &only;
  DrawItems(gl, scene.state.meshes, scene.s.level, 0, context, frame);
  ASSERT_EQ(gl.Count(), 3u);
  // Mesh vertex 0 at the item: x 512/1024 - 1, y 1 + offsetY, z -1 + 1.
  EXPECT_NEAR(gl.Record(0).x, 0.5 - 1, 1e-5);
  EXPECT_NEAR(gl.Record(0).y, -(1 + frame.offsetY), 1e-5);
  EXPECT_NEAR(gl.Record(0).z, 0, 1e-5);
}

TEST(DrawStatics, FormsByGenerationSelectionInWireframeAndDefinitions) {
  for (int version : {kTR1, kTR2}) {
    ItemScene scene(version);
    Ttrlevel& level = scene.s.level;
    StaticMeshDef def{};
    def.objectId = 40;
    def.mesh = 0;
    level.staticMeshes = {def};
    level.numStaticMeshes = 1;
    troom& room = level.rooms[0];
    room.SetStaticCount(2);
    if (version == kTR1) {
      room.statics18[0].objectId = 40;
      room.statics18[1].objectId = 41;  // no definition: entry 0
      room.statics18[1].rotation = 0x4000;
    } else {
      room.statics20[0].objectId = 40;
      room.statics20[1].objectId = 41;
    }
    TxGL gl;
    gl.Clear(-1);
    gl.LoadIdentity();
    const RoomFrame frame = ComputeRoomFrame(room);
    EXPECT_EQ(DrawStatics(gl, scene.state.meshes, level, 0, 1, frame), 2);
    ASSERT_EQ(gl.Count(), 6u);
    EXPECT_EQ(PickName::FromTag(gl.Record(0).tag), (PickName{kPickStatic, 1}));
    EXPECT_EQ(PickName::FromTag(gl.Record(3).tag), (PickName{kPickStatic, 2}));
    EXPECT_EQ(gl.Record(0).batch, 0);
    EXPECT_EQ(gl.Record(3).batch, 1);  // the selected static: wireframe and white
    EXPECT_EQ(gl.Record(3).red, 255);
    EXPECT_EQ(gl.Record(3).blue, 255);
  }
}

// Mesh vertices 1 (100, -50, 10) and 2 (200, -100, 20) of the one triangle,
// relative to vertex 0 (0, 0, 0), which stands on the object's point: a
// thousandth of a level unit, y kept pointing down as in the level, z
// negated, then turned by the quantised yaw about the vertical.
TEST(MeshPlacement, VerticesOfStaticsAndItemsAreScaledAndTurnedByTheirYaw) {
  struct Case {
    bool item;
    uint16_t angle;
    Vec3 v1, v2;
  };
  for (const Case c : {
           Case{false, 0x0000, {0.1f, -0.05f, -0.01f}, {0.2f, -0.1f, -0.02f}},
           // A quarter turn as the games count it (0x4000) brings the mesh's
           // +z onto the level's +x: (100, 10) on the ground goes to (10, -100).
           Case{false, 0x4000, {0.01f, -0.05f, 0.1f}, {0.02f, -0.1f, 0.2f}},
           // 0xC000 is drawn with a yaw of 90 degrees: (100, 10) goes to (-10, 100).
           Case{true, 0xC000, {-0.01f, -0.05f, -0.1f}, {-0.02f, -0.1f, -0.2f}},
           Case{true, 0x8000, {-0.1f, -0.05f, 0.01f}, {-0.2f, -0.1f, 0.02f}},
       }) {
    ItemScene scene(kTR2);
    Ttrlevel& level = scene.s.level;
    troom& room = level.rooms[0];
    const RoomFrame frame = ComputeRoomFrame(room);
    TxGL gl;
    gl.Clear(-1);
    gl.LoadIdentity();
    double px, py, pz;  // the object's point in the scene
    if (c.item) {
      Item1& it = level.items1[1];
      it.x = 1536, it.y = -512, it.z = 2048;
      it.angle[0] = uint8_t(c.angle & 0xFF), it.angle[1] = uint8_t(c.angle >> 8);
      ItemDrawContext context;
      context.catalog = &scene.s.catalog;
      const std::vector<uint16_t> only = {1};
      context.roomItems = &only;
      EXPECT_EQ(DrawItems(gl, scene.state.meshes, level, 0, context, frame).moveables, 1);
      px = 1.5 + frame.offsetX;
    } else {
      StaticMeshDef def{};
      def.objectId = 40;
      level.staticMeshes = {def};
      level.numStaticMeshes = 1;
      room.SetStaticCount(1);
      room.statics20[0].objectId = 40;
      room.statics20[0].x = 1024, room.statics20[0].y = -512, room.statics20[0].z = 2048;
      room.statics20[0].rotation = c.angle;
      EXPECT_EQ(DrawStatics(gl, scene.state.meshes, level, 0, -1, frame), 1);
      px = 1 + frame.offsetX;
    }
    py = 0.5 + frame.offsetY, pz = -2 + frame.offsetZ;
    ASSERT_EQ(gl.Count(), 3u) << c.angle;
    const tvertex_record &o = gl.Record(0), &a = gl.Record(1), &b = gl.Record(2);
    EXPECT_NEAR(o.x, px, 1e-5) << c.angle;
    EXPECT_NEAR(o.y, -py, 1e-5) << c.angle;  // the layer negates y
    EXPECT_NEAR(o.z, pz, 1e-5) << c.angle;
    EXPECT_NEAR(a.x - o.x, c.v1.x, 1e-5) << c.angle;
    EXPECT_NEAR(a.y - o.y, c.v1.y, 1e-5) << c.angle;
    EXPECT_NEAR(a.z - o.z, c.v1.z, 1e-5) << c.angle;
    EXPECT_NEAR(b.x - o.x, c.v2.x, 1e-5) << c.angle;
    EXPECT_NEAR(b.y - o.y, c.v2.y, 1e-5) << c.angle;
    EXPECT_NEAR(b.z - o.z, c.v2.z, 1e-5) << c.angle;
  }
}

// A sprite texture record as the files hold it (16 bytes): page word, x and y
// bytes, width, height, left, top, right, bottom.
SpriteTexture SpriteRecord(int tile, int x, int y, int width, int height, int left, int top,
                           int right, int bottom) {
  Words w;
  w << tile << (x | (y << 8)) << width << height << left << top << right << bottom;
  SpriteTexture t{};
  std::memcpy(t.raw, w.w.data(), sizeof t.raw);
  return t;
}

// A sprite sequence record (8 bytes): object id, minus the length, first texture.
SpriteSequence SequenceRecord(int32_t objectId, int negativeLength, int offset) {
  Words w;
  w.Long(objectId);
  w << negativeLength << offset;
  SpriteSequence q{};
  std::memcpy(q.raw, w.w.data(), sizeof q.raw);
  return q;
}

// Item 0 (object 200) stands on a sprite sequence whose first texture is
// `texture`; objects 201-204 have sequences that must be refused; object 5
// has both a moveable and a sequence. Items 1..5 are 5, 201, 202, 203, 204.
void AddSpriteItems(Ttrlevel& level, const SpriteTexture& texture) {
  const SpriteTexture decoy = SpriteRecord(3, 1, 2, 255, 255, -9, -9, 9, 9);
  level.spriteTextures = {decoy, texture, decoy};
  level.numSpriteTextures = 2;  // the third is beyond the stated count
  level.spriteSequences = {SequenceRecord(200, -1, 1),  SequenceRecord(201, 0, 1),
                           SequenceRecord(202, 1, 1),   SequenceRecord(203, -1, 2),
                           SequenceRecord(204, -1, -1), SequenceRecord(5, -1, 1)};
  level.numSpriteSequences = int32_t(level.spriteSequences.size());
  level.items1.resize(6);
  level.items2.resize(6);
  const int16_t ids[6] = {200, 5, 201, 202, 203, 204};
  for (int i = 0; i < 6; ++i) {
    level.items1[size_t(i)].objectId = ids[i];
    level.items1[size_t(i)].x = 512;
  }
  level.items1[0].y = -1024, level.items1[0].z = 1024;
  level.numItems = 6;
}

TEST(DrawItems, SpriteItemsByGenerationWithTheirRefusals) {
  struct Case {
    int version;
    SpriteTexture texture;
    int page;
    int u0, v0, u1, v1;               // pixel bytes, over 255
    double left, top, right, bottom;  // level units around the item's point
  };
  for (const Case& c : {
           // Up to the third game: x, y and the size in pixels (held as
           // size * 256 - 1: 80 x 32) give the corners; the sides are the
           // extents in the level. The page drops the top bit.
           Case{kTR1,
                SpriteRecord(0x8006, 160, 176, 80 * 256 - 1, 32 * 256 - 1, -144, -64, 144, 48), 6,
                160, 176, 240, 208, -144, -64, 144, 48},
           // The fourth game: the sides are the corners in the page (16 x 20
           // pixels); x, y and the sizes are not read. 512 units high on the
           // item's point, as wide as the picture's proportion makes it.
           Case{kTR4, SpriteRecord(0x801D, 7, 9, 0, 0, 126, 190, 142, 210), 29, 126, 190, 142, 210,
                -256.0 * 16 / 20, -512, 256.0 * 16 / 20, 0},
       }) {
    ItemScene scene(c.version);
    Ttrlevel& level = scene.s.level;
    AddSpriteItems(level, c.texture);
    EXPECT_TRUE(HasSpriteSequence(level, 200)) << c.version;
    for (int id : {201, 202, 203, 204, 999}) EXPECT_FALSE(HasSpriteSequence(level, id)) << id;
    const RoomFrame frame = ComputeRoomFrame(level.rooms[0]);
    std::vector<int> missing;
    ItemDrawContext context;
    context.catalog = &scene.s.catalog;
    const std::vector<uint16_t> all = {0, 1, 2, 3, 4, 5};
    context.roomItems = &all;
    context.selectedItem = 0;
    context.missing = [&](int id) { missing.push_back(id); };
    TxGL gl;
    gl.Clear(-1);
    gl.LoadIdentity();
    const ItemDrawCounts counts = DrawItems(gl, scene.state.meshes, level, 0, context, frame);
    EXPECT_EQ(counts.sprites, 1) << c.version;
    EXPECT_EQ(counts.moveables, 1) << c.version;  // object 5: the moveable wins
    EXPECT_EQ(counts.missing, 4) << c.version;
    EXPECT_EQ(missing, (std::vector<int>{201, 202, 203, 204})) << c.version;
    // Two quads each way round, in the item's plane and across it, then the
    // moveable's triangle.
    ASSERT_EQ(gl.Count(), 4 * 6 + 3u) << c.version;
    const auto b = ItemBatches(gl);
    EXPECT_EQ(b.at(0), std::make_pair(2, 0xFF0000));  // selected: red, batch 2
    EXPECT_EQ(b.at(1), std::make_pair(0, 0xFFFFFF));
    // The item's point: x 512, y -1024, z 1024.
    const double ox = 0.5 + frame.offsetX, oy = -(1 + frame.offsetY), oz = -1 + frame.offsetZ;
    std::set<std::tuple<bool, bool, bool>> corners;  // (across, at the right, at the top)
    for (size_t i = 0; i < 24; ++i) {
      const tvertex_record& r = gl.Record(i);
      SCOPED_TRACE(testing::Message() << "version " << c.version << " record " << i);
      EXPECT_EQ(r.textureId, c.page);
      EXPECT_EQ(PickName::FromTag(r.tag), (PickName{kPickItem, 0}));
      const bool across = i >= 12;
      EXPECT_NEAR(across ? r.x : r.z, across ? ox : oz, 1e-5);
      const double h = ((across ? r.z - oz : r.x - ox)) * 1000, y = (r.y - oy) * 1000;
      const bool right = std::abs(h - c.right) < 0.05, top = std::abs(y - c.top) < 0.05;
      EXPECT_TRUE(right || std::abs(h - c.left) < 0.05) << h;
      EXPECT_TRUE(top || std::abs(y - c.bottom) < 0.05) << y;
      EXPECT_NEAR(double(r.u), (right ? c.u1 : c.u0) / 255.0, 1e-6);
      EXPECT_NEAR(double(r.v), (top ? c.v0 : c.v1) / 255.0, 1e-6);
      corners.insert({across, right, top});
    }
    EXPECT_EQ(corners.size(), 8u) << c.version;
    // The second quad of each pair winds the other way.
    for (size_t q : {0u, 12u}) {
      auto normal = [&](size_t i) {
        const tvertex_record &p0 = gl.Record(i), &p1 = gl.Record(i + 1), &p2 = gl.Record(i + 2);
        return Cross(Vec3{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z},
                     Vec3{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z});
      };
      EXPECT_LT(Dot(normal(q), normal(q + 6)), 0) << c.version << " quad " << q;
    }
  }
}

}  // namespace
