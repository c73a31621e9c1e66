// Rooms exported as glTF: what the export scene holds for every generation,
// poses that agree with the 3D view, and files that read back and pass the
// Khronos validator.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiny_gltf.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>

#include "render/textures.h"
#include "scene/export_scene.h"
#include "scene/gltf_export.h"
#include "scene/lighting.h"
#include "scene/meshes.h"
#include "scene/room.h"
#include "tests/support/fixtures_export.h"
#include "tests/support/test_util.h"

namespace {

using namespace ruvik;
using namespace exportfixture;

// Multiplying a level coordinate by this gives its exported value in metres; dividing an exported
// position by it and rounding recovers the level's integer coordinate, as RoomVertexAt and the
// item test do.
constexpr double kMetre = 1.0 / kExportUnitsPerMetre;

// Replaces the session's level with the generated level for one generation code, then rebuilds the
// session from the catalog before any test reads s.catalog, so every test starts from a fresh
// fixture.
void OpenFixture(Session& s, int code) {
  s.level = MakeExportLevel(code);
  s.Rebuild(RUVIK_CATALOG);
}

// Linear search over the parent's child indices; the first child with exactly this name wins, and
// nullptr comes back when none matches, so callers assert before dereferencing.
const ExportNode* Child(const ExportScene& scene, const ExportNode& parent,
                        const std::string& name) {
  for (int c : parent.children)
    if (scene.nodes[size_t(c)].name == name) return &scene.nodes[size_t(c)];
  return nullptr;
}

// A set drops duplicates and order, so comparing it checks which names appear but not how many
// children carry the same one.
std::set<std::string> ChildNames(const ExportScene& scene, const ExportNode& parent) {
  std::set<std::string> names;
  for (int c : parent.children) names.insert(scene.nodes[size_t(c)].name);
  return names;
}

// Parameterised over the generation codes listed in INSTANTIATE_TEST_SUITE_P below; each test
// opens the fixture of its own code.
class ExportByGame : public ::testing::TestWithParam<int> {};

TEST_P(ExportByGame, RoomHoldsItsFacesStaticsAndItemsAsNamedNodes) {
  Session s;
  OpenFixture(s, GetParam());
  // Default options export only room 0, so the scene must hold a single root.
  const ExportScene scene = BuildExportScene(s, ExportOptions{});
  ASSERT_EQ(scene.roots.size(), 1u);
  const ExportNode& room = scene.nodes[size_t(scene.roots[0])];
  EXPECT_EQ(room.name, "Room 0");
  const ExportCounts& c = scene.counts;
  EXPECT_EQ(c.rooms, 1);
  EXPECT_EQ(c.rectangles, s.level.rooms[0].numRectangles);
  EXPECT_EQ(c.triangles, s.level.rooms[0].numTriangles);
  EXPECT_EQ(c.untextured, 1);
  EXPECT_EQ(c.skipped, 0);
  EXPECT_EQ(c.statics, 1);
  EXPECT_EQ(c.items, 2);  // the moveable and the sprite; item 1 stands in room 1
  EXPECT_EQ(c.sprites, 1);
  EXPECT_EQ(c.missing, 1);
  const std::set<std::string> expected = {StaticNodeName(0, kStaticId),
                                          "Item 0: " + CatalogName(s.catalog, kMoveableId),
                                          "Item 3: " + CatalogName(s.catalog, kSpriteId)};
  EXPECT_EQ(ChildNames(scene, room), expected);
  EXPECT_NE(CatalogName(s.catalog, kMoveableId), "Moveable Id#10");  // named by the catalog
  // A mesh index of at least 0 means every static, moveable and sprite child got geometry rather
  // than an empty node.
  for (int child : room.children) EXPECT_GE(scene.nodes[size_t(child)].mesh, 0);
  // Every triangle is complete and names vertices its primitive holds.
  for (const ExportMesh& m : scene.meshes)
    for (const ExportPrimitive& p : m.primitives) {
      EXPECT_EQ(p.indices.size() % 3, 0u) << m.name;
      for (uint32_t i : p.indices) EXPECT_LT(i, p.vertices.size()) << m.name;
    }
  // Only page 0 is used by the fixture's textured faces.
  EXPECT_EQ(scene.Pages(), std::vector<int>{0});
}

TEST_P(ExportByGame, WholeLevelPlacesEveryRoomAndSharesMeshes) {
  Session s;
  OpenFixture(s, GetParam());
  ExportOptions o;
  o.wholeLevel = true;
  const ExportScene scene = BuildExportScene(s, o);
  // With wholeLevel both rooms become roots, room 0 first and its alternate room 1 second.
  ASSERT_EQ(scene.roots.size(), 2u);
  const ExportNode& room1 = scene.nodes[size_t(scene.roots[1])];
  EXPECT_EQ(room1.name, "Room 1 (alternate of 0)");
  const troom& r1 = s.level.rooms[1];
  // The room's x is kept while its z is negated for glTF axes, and y stays zero: a room at z =
  // 2048 gets translation -2048 * kMetre.
  EXPECT_DOUBLE_EQ(room1.translation[0], r1.x * kMetre);
  EXPECT_DOUBLE_EQ(room1.translation[1], 0.0);
  EXPECT_DOUBLE_EQ(room1.translation[2], -r1.z * kMetre);
  // The whole level now also counts item 1, which stands in room 1.
  EXPECT_EQ(scene.counts.items, 3);
  // Items of one moveable share its mesh.
  const ExportNode* a = Child(scene, scene.nodes[size_t(scene.roots[0])],
                              "Item 0: " + CatalogName(s.catalog, kMoveableId));
  const ExportNode* b = Child(scene, room1, "Item 1: " + CatalogName(s.catalog, kMoveableId));
  ASSERT_TRUE(a && b);
  // Equal mesh indices mean both nodes reference one ExportMesh instead of two copies.
  EXPECT_EQ(a->mesh, b->mesh);
}

TEST_P(ExportByGame, OptionsLeaveStaticsAndItemsOut) {
  Session s;
  OpenFixture(s, GetParam());
  struct Case {
    bool statics, items;
    size_t children;
  };
  // Statics off leaves the two item children, items off leaves the one static, both off leaves
  // none; the statics count follows the option each time.
  for (const Case k : {Case{false, true, 2}, Case{true, false, 1}, Case{false, false, 0}}) {
    ExportOptions o;
    o.statics = k.statics;
    o.items = k.items;
    const ExportScene scene = BuildExportScene(s, o);
    ASSERT_EQ(scene.roots.size(), 1u);
    EXPECT_EQ(scene.nodes[size_t(scene.roots[0])].children.size(), k.children)
        << k.statics << k.items;
    EXPECT_EQ(scene.counts.statics, k.statics ? 1 : 0);
  }
  ExportOptions none;
  // A room index one past the last and a negative index both yield a scene with no nodes.
  none.room = s.level.numRooms;
  EXPECT_TRUE(BuildExportScene(s, none).nodes.empty());
  none.room = -1;
  EXPECT_TRUE(BuildExportScene(s, none).nodes.empty());
}

// The room vertex an exported room vertex stands on (the generated rooms'
// vertices stand at distinct places), or the vertex count.
size_t RoomVertexAt(const troom& room, const ExportVertex& v) {
  // Converts each exported coordinate back to level units and compares against x, -y and -z, since
  // the export negates y and z: level vertex (1024, -256, 2048) is expected at (1024, 256, -2048)
  // * kMetre. The first match wins, which relies on distinct vertex positions.
  for (size_t i = 0; i < room.numVertices; ++i) {
    const RoomVertex8& r = room.vertices8[i];
    if (std::lround(v.position[0] / kMetre) == r.x && std::lround(v.position[1] / kMetre) == -r.y &&
        std::lround(v.position[2] / kMetre) == -r.z)
      return i;
  }
  // No match returns the count, so callers' ASSERT_LT fails rather than indexing past the
  // vertices.
  return room.numVertices;
}

TEST_P(ExportByGame, FaceWithoutTextureIsLitGrey) {
  Session s;
  OpenFixture(s, GetParam());
  const ExportScene scene = BuildExportScene(s, ExportOptions{});
  const ExportMesh& room = scene.meshes[size_t(scene.nodes[size_t(scene.roots[0])].mesh)];
  const troom& r = s.level.rooms[0];
  int flat = 0;
  for (const ExportPrimitive& p : room.primitives) {
    // Only primitives on the flat page hold untextured faces.
    if (p.page != kExportFlatPage) continue;
    flat += int(p.indices.size() / 3);
    for (const ExportVertex& v : p.vertices) {
      const size_t i = RoomVertexAt(r, v);
      ASSERT_LT(i, r.numVertices);
      const LightColour c = RoomVertexColour(r, i, s.level.LevelVersion);
      // The grey 128 is scaled by the vertex light and rounded to nearest: light 255 gives (32640
      // + 127) / 255 = 128, light 128 gives (16384 + 127) / 255 = 64.
      EXPECT_EQ(v.colour[0], (128 * c.r + 127) / 255);
      EXPECT_EQ(v.colour[1], (128 * c.g + 127) / 255);
      EXPECT_EQ(v.colour[2], (128 * c.b + 127) / 255);
    }
  }
  // A rectangle is split into two triangles, so two flat triangles mean one untextured rectangle.
  EXPECT_EQ(flat, 2);  // one rectangle
}

// Room faces carry the light of their vertices, statics and items the light
// of their intensity (times the flat colour on coloured faces).
TEST_P(ExportByGame, VertexColoursAreTheLevelsLighting) {
  Session s;
  OpenFixture(s, GetParam());
  const ExportScene scene = BuildExportScene(s, ExportOptions{});
  const ExportNode& roomNode = scene.nodes[size_t(scene.roots[0])];
  const troom& room = s.level.rooms[0];
  std::set<std::array<int, 3>> distinct;
  int checked = 0;
  for (const ExportPrimitive& p : scene.meshes[size_t(roomNode.mesh)].primitives) {
    // Textured room faces must carry each vertex's light unchanged, with opaque alpha.
    if (p.page == kExportFlatPage) continue;
    for (const ExportVertex& v : p.vertices) {
      const size_t found = RoomVertexAt(room, v);
      ASSERT_LT(found, room.numVertices);
      const LightColour c = RoomVertexColour(room, found, s.level.LevelVersion);
      EXPECT_EQ((std::array<int, 3>{v.colour[0], v.colour[1], v.colour[2]}),
                (std::array<int, 3>{c.r, c.g, c.b}));
      EXPECT_EQ(v.colour[3], 255);
      distinct.insert({v.colour[0], v.colour[1], v.colour[2]});
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
  EXPECT_GT(distinct.size(), 3u);  // the fixture lights every vertex differently

  struct Case {
    std::string node;
    LightColour light;
  };
  // The static is lit by StaticMeshColour and the moveable item by ItemColour; textured primitives
  // take that light as is, flat ones take the flat colour scaled by it.
  for (const Case& k :
       {Case{StaticNodeName(0, kStaticId), StaticMeshColour(room, 0, s.level.LevelVersion)},
        Case{"Item 0: " + CatalogName(s.catalog, kMoveableId), ItemColour(s.level, 0)}}) {
    const ExportNode* n = Child(scene, roomNode, k.node);
    ASSERT_NE(n, nullptr) << k.node;
    for (const ExportPrimitive& p : scene.meshes[size_t(n->mesh)].primitives)
      for (const ExportVertex& v : p.vertices) {
        if (p.page != kExportFlatPage) {
          EXPECT_EQ(v.colour[0], k.light.r) << k.node;
          EXPECT_EQ(v.colour[1], k.light.g) << k.node;
          EXPECT_EQ(v.colour[2], k.light.b) << k.node;
        } else {
          // A coloured face: its flat colour, lit.
          const FlatColour f = GetFlatColour(s.level, 0x0101);
          EXPECT_EQ(v.colour[0], (f.red * k.light.r + 127) / 255) << k.node;
          EXPECT_EQ(v.colour[2], (f.blue * k.light.b + 127) / 255) << k.node;
        }
      }
  }
  // For earlier generations both lights must differ from a default LightColour, so the comparisons
  // above are not matching default values on both sides.
  if (GetParam() < kTR4) {
    EXPECT_NE(StaticMeshColour(room, 0, s.level.LevelVersion), LightColour{});
    EXPECT_NE(ItemColour(s.level, 0), LightColour{});
  }
}

// Codes 1 to 7 run every ExportByGame test once per generation.
INSTANTIATE_TEST_SUITE_P(Generations, ExportByGame, ::testing::Values(1, 2, 3, 4, 5, 6, 7));

// Applies a node's yaw and translation to a point of its mesh.
std::array<double, 3> Place(const ExportNode& n, const float (&p)[3]) {
  // Rotates about the vertical axis then translates; y is only shifted. With yaw pi/2 (c = 0, s =
  // 1), mesh point (1, 0, 0) lands at translation + (0, 0, -1).
  const double c = std::cos(n.yaw), s = std::sin(n.yaw);
  return {n.translation[0] + c * p[0] + s * p[2], n.translation[1] + p[1],
          n.translation[2] - s * p[0] + c * p[2]};
}

// The same item and static drawn by the 3D view and exported stand in the
// same place and turn the same way (the view draws meshes 1000/1024 larger:
// offsets from the object's origin are compared at the export's scale).
TEST(Export, PosesAgreeWithTheView) {
  // One first-generation code, one middle and one later, each checked separately under its own
  // trace.
  for (int code : {1, 3, 6}) {
    SCOPED_TRACE(code);
    Session s;
    OpenFixture(s, code);
    const ExportScene scene = BuildExportScene(s, ExportOptions{});
    const ExportNode& room = scene.nodes[size_t(scene.roots[0])];
    Tmesh_list list;
    BuildMeshList(list, s.level);
    // The frame supplies the offsets that place room 0 in the view's scene units, used to build
    // each object's origin below.
    const RoomFrame frame = ComputeRoomFrame(s.level.rooms[0]);

    struct Object {
      const ExportNode* node;
      std::array<double, 3> origin;  // in the view's scene units
      std::function<void(TxGL&)> draw;
    };
    const Item1& item = s.level.items1[0];
    const RoomStatic20& st = s.level.rooms[0].statics20[0];
    const RoomStatic18& st1 = s.level.rooms[0].statics18[0];
    // Code 1 keeps its statics in statics18, later generations in statics20, so the position is
    // read from whichever holds it.
    const int32_t sx = code < kTR2 ? st1.x : st.x, sz = code < kTR2 ? st1.z : st.z;
    const std::vector<uint16_t> only0 = {0};
    ItemDrawContext context;
    context.catalog = &s.catalog;
    // Limiting the drawn items to item 0 keeps every recorded vertex belonging to the item under
    // test.
    context.roomItems = &only0;
    // Origins divide level units by 1024 into sectors and negate y and z as the view does; the
    // static's origin takes no y from the static, only the frame's offset.
    const std::vector<Object> objects = {
        {Child(scene, room, "Item 0: " + CatalogName(s.catalog, kMoveableId)),
         {item.x / 1024.0 + frame.offsetX, -item.y / 1024.0 + frame.offsetY,
          -item.z / 1024.0 + frame.offsetZ},
         [&](TxGL& gl) { DrawItems(gl, list, s.level, 0, context, frame); }},
        {Child(scene, room, StaticNodeName(0, kStaticId)),
         {sx / 1024.0 + frame.offsetX, frame.offsetY, -sz / 1024.0 + frame.offsetZ},
         [&](TxGL& gl) { DrawStatics(gl, list, s.level, 0, -1, frame); }},
    };
    for (const Object& o : objects) {
      ASSERT_NE(o.node, nullptr);
      ASSERT_GE(o.node->mesh, 0);
      // Offsets from the object's origin, in metres.
      std::vector<std::array<double, 3>> exported;
      for (const ExportPrimitive& p : scene.meshes[size_t(o.node->mesh)].primitives)
        for (const ExportVertex& v : p.vertices) {
          // Placing then subtracting the translation leaves the mesh offsets rotated by the node's
          // yaw, comparable with the view's offsets from the origin.
          const std::array<double, 3> w = Place(*o.node, v.position);
          exported.push_back({w[0] - o.node->translation[0], w[1] - o.node->translation[1],
                              w[2] - o.node->translation[2]});
        }
      TxGL gl;
      gl.Clear(-1);
      gl.LoadIdentity();
      o.draw(gl);
      ASSERT_GT(gl.Count(), 0u);
      // The layer holds scene units (sectors, the export's axes) with y
      // negated, meshes at 1/1000: metres are 2 * 1000/1024 of them.
      const double k = 2 * 1000.0 / 1024.0;
      for (size_t i = 0; i < gl.Count(); ++i) {
        const tvertex_record& r = gl.Record(i);
        // The layer stores y negated, so it is flipped back before subtracting the origin.
        const std::array<double, 3> view = {(r.x - o.origin[0]) * k, (-r.y - o.origin[1]) * k,
                                            (r.z - o.origin[2]) * k};
        bool found = false;
        // Matching runs one way: each drawn vertex must have an exported vertex within 1e-4 on
        // every axis, while exported vertices the view never draws go unchecked.
        for (const auto& e : exported)
          found = found || (std::abs(e[0] - view[0]) < 1e-4 && std::abs(e[1] - view[1]) < 1e-4 &&
                            std::abs(e[2] - view[2]) < 1e-4);
        EXPECT_TRUE(found) << o.node->name << " vertex " << i << " at " << view[0] << ", "
                           << view[1] << ", " << view[2];
      }
    }
  }
}

TEST(Export, ItemStandsWhereTheLevelPutsItTurnedAsTheGameTurnsIt) {
  Session s;
  OpenFixture(s, kTR4);
  const ExportScene scene = BuildExportScene(s, ExportOptions{});
  const ExportNode* item = Child(scene, scene.nodes[size_t(scene.roots[0])],
                                 "Item 0: " + CatalogName(s.catalog, kMoveableId));
  ASSERT_NE(item, nullptr);
  // Translation keeps x and negates y and z, each scaled to metres.
  EXPECT_DOUBLE_EQ(item->translation[0], kItemX * kMetre);
  EXPECT_DOUBLE_EQ(item->translation[1], -kItemY * kMetre);  // the level's y points down
  EXPECT_DOUBLE_EQ(item->translation[2], -kItemZ * kMetre);
  EXPECT_NEAR(item->yaw, -std::numbers::pi / 2, 1e-9);
  // The square lies on the item's floor, the triangle kChildLift above it;
  // a corner at level (side, 0, side) is at (side, 0, −side) in metres.
  std::set<std::pair<long, long>> xz;
  std::set<long> heights;
  for (const ExportPrimitive& p : scene.meshes[size_t(item->mesh)].primitives)
    for (const ExportVertex& v : p.vertices) {
      // Positions are rounded back to level units, so heights compare exactly with 0 and
      // kChildLift.
      heights.insert(std::lround(v.position[1] / kMetre));
      xz.insert({std::lround(v.position[0] / kMetre), std::lround(v.position[2] / kMetre)});
    }
  EXPECT_EQ(heights, (std::set<long>{0, kChildLift}));
  // The corner's z is negated like every exported z, hence the negative second coordinate.
  EXPECT_TRUE(xz.count({kSquareSide, -kSquareSide}));
}

// The file read back by the library: nodes, materials and the pages as PNG
// with their see-through texels.
TEST(Export, GlbReadsBackWithPagesAsPng) {
  // Generations 1, 3, 6 and 7, each exported as a whole level so the alternate room appears too.
  for (int code : {1, 3, 6, 7}) {
    SCOPED_TRACE(code);
    Session s;
    OpenFixture(s, code);
    ExportOptions o;
    o.wholeLevel = true;
    const ExportScene scene = BuildExportScene(s, o);
    const std::vector<uint8_t> glb = MakeGlb(scene, s.level, "test");
    ASSERT_GT(glb.size(), 20u);
    // A binary glTF file starts with the four ASCII bytes "glTF".
    EXPECT_EQ(std::string(glb.begin(), glb.begin() + 4), "glTF");

    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string error, warning;
    ASSERT_TRUE(
        loader.LoadBinaryFromMemory(&model, &error, &warning, glb.data(), unsigned(glb.size())))
        << error;
    EXPECT_EQ(model.nodes.size(), scene.nodes.size());
    // The first scene's root list must match the export's roots in the same order.
    EXPECT_EQ(model.scenes.at(0).nodes, scene.roots);
    std::set<std::string> names;
    for (const auto& n : model.nodes) names.insert(n.name);
    EXPECT_TRUE(names.count("Room 1 (alternate of 0)"));
    EXPECT_TRUE(names.count("Item 0: " + CatalogName(s.catalog, kMoveableId)));
    // One image: page 0 as a 256-wide RGBA PNG whose decoded pixels equal PageToRgba of that page.
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].mimeType, "image/png");
    ASSERT_EQ(model.images[0].width, 256);
    ASSERT_EQ(model.images[0].component, 4);
    EXPECT_EQ(model.images[0].image, PageToRgba(s.level, 0));
    // Vertex colours are stored linear: the light byte 255 is 1.0, and a
    // mid grey much darker than half.
    const tinygltf::Primitive& prim = model.meshes.at(0).primitives.at(0);
    const tinygltf::Accessor& colour = model.accessors.at(size_t(prim.attributes.at("COLOR_0")));
    EXPECT_EQ(colour.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
    EXPECT_TRUE(colour.normalized);
    const tinygltf::BufferView& view = model.bufferViews.at(size_t(colour.bufferView));
    const uint8_t* at = model.buffers[0].data.data() + view.byteOffset + colour.byteOffset;
    const ExportVertex& first = scene.meshes.at(0).primitives.at(0).vertices.at(0);
    // Reads the first vertex's four 16-bit components as packed from the accessor start and
    // compares with the sRGB-to-linear curve on red, green and blue: byte 128 (0.502) becomes
    // about 0.216, while alpha stays linear.
    for (int k = 0; k < 4; ++k) {
      uint16_t stored;
      std::memcpy(&stored, at + 2 * k, 2);
      const double c = first.colour[k] / 255.0;
      const double linear = k == 3         ? c
                            : c <= 0.04045 ? c / 12.92
                                           : std::pow((c + 0.055) / 1.055, 2.4);
      EXPECT_NEAR(stored / 65535.0, linear, 1e-4) << k;
    }
    // At least one material must use alpha MASK for the see-through texels, and every material
    // must carry KHR_materials_unlit.
    bool masked = false, unlit = true;
    for (const auto& m : model.materials) {
      masked = masked || m.alphaMode == "MASK";
      unlit = unlit && m.extensions.count("KHR_materials_unlit");
    }
    EXPECT_TRUE(masked);
    EXPECT_TRUE(unlit);
  }
}

// Runs the Khronos validator; "" when the file has no errors, else its report.
std::string Validate(const std::string& file) {
  // Runs the validator script under node with stderr merged into the captured output, read until
  // end of stream.
  const std::string script = std::string(RUVIK_SOURCE_DIR) + "/scripts/validate-gltf.js";
  FILE* p = popen(("node " + script + " " + file + " 2>&1").c_str(), "r");
  if (!p) return "cannot run node";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  // A non-zero exit or a termination by signal counts as failure; an empty report is then replaced
  // by "no output" so the result never reads as a pass.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : out.empty() ? "no output" : out;
}

TEST(ExportValidator, FixtureOfEveryGenerationPasses) {
  TempDir dir;
  // Each generation is exported twice, room 0 and whole level, to the same file name; the second
  // export overwrites the first after it has been validated.
  for (int code = 1; code <= 7; ++code) {
    Session s;
    OpenFixture(s, code);
    for (const bool whole : {false, true}) {
      ExportOptions o;
      o.wholeLevel = whole;
      const std::string file = dir.path + "/fixture" + std::to_string(code) + ".glb";
      ExportGlb(s, o, file);
      EXPECT_EQ(Validate(file), "") << "code " << code << (whole ? " whole level" : " room 0");
    }
  }
}

TEST(ExportValidator, SharedLevelOfEachGamePasses) {
  const std::string dir = RealLevelsDir();
  if (dir.empty()) GTEST_SKIP() << "no shared levels";
  TempDir out;
  // One shared level per game; the test skips when no shared-level directory is configured.
  for (const char* name :
       {"tr1/TEST1.PHD", "tr2/WALL.TR2", "tr3/TEST1.TR2", "tr4/TEST1.TR4", "trc/TEST1.TRC"}) {
    Session s;
    ASSERT_EQ(s.Open(dir + "/" + name, RUVIK_CATALOG), 0) << name;
    ExportOptions o;
    o.wholeLevel = true;
    const std::string file = out.path + "/level.glb";
    // ExportGlb returns the counts of what it wrote, so every room must be present and some
    // rectangles exported.
    const ExportCounts c = ExportGlb(s, o, file);
    EXPECT_EQ(c.rooms, s.level.numRooms) << name;
    EXPECT_GT(c.rectangles, 0) << name;
    EXPECT_EQ(Validate(file), "") << name;
  }
}

// In every room of a real level the faces at the room's lowest level face up
// and those at its highest face down (the games' winding, turned for glTF).
TEST(Export, RealFloorsFaceUp) {
  const std::string dir = RealLevelsDir();
  if (dir.empty()) GTEST_SKIP() << "no shared levels";
  Session s;
  ASSERT_EQ(s.Open(dir + "/tr2/WALL.TR2", RUVIK_CATALOG), 0);
  ExportOptions o;
  o.wholeLevel = true;
  // Room geometry only, so every mesh in the scene is a room mesh.
  o.items = o.statics = false;
  const ExportScene scene = BuildExportScene(s, o);
  int floorsUp = 0, floorsDown = 0, ceilingsDown = 0, ceilingsUp = 0;
  for (const ExportMesh& m : scene.meshes) {
    // The lowest and highest exported y of each room decide which faces count as floor and
    // ceiling.
    float lo = 1e9f, hi = -1e9f;
    for (const ExportPrimitive& p : m.primitives)
      for (const ExportVertex& v : p.vertices) {
        lo = std::min(lo, v.position[1]);
        hi = std::max(hi, v.position[1]);
      }
    for (const ExportPrimitive& p : m.primitives)
      for (size_t t = 0; t < p.indices.size(); t += 3) {
        const float* a = p.vertices[p.indices[t]].position;
        const float* b = p.vertices[p.indices[t + 1]].position;
        const float* c = p.vertices[p.indices[t + 2]].position;
        // The y component of (b - a) x (c - a): a = (0,0,0), b = (0,0,1), c = (1,0,0) gives 1 * 1
        // - 0 * 0 = 1, counted as facing up.
        const float ny = (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]);
        // Only triangles with all three corners exactly at the extreme height are counted.
        if (a[1] == lo && b[1] == lo && c[1] == lo) (ny > 0 ? floorsUp : floorsDown)++;
        if (a[1] == hi && b[1] == hi && c[1] == hi) (ny < 0 ? ceilingsDown : ceilingsUp)++;
      }
  }
  // Floors must all face up, while ceilings facing up are tolerated as long as those facing down
  // outnumber them more than tenfold.
  EXPECT_GT(floorsUp, 100);
  EXPECT_EQ(floorsDown, 0);
  EXPECT_GT(ceilingsDown, 10 * ceilingsUp);
}

}  // namespace
