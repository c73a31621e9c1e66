// Views of several rooms: the range through the portal graph, flipmaps in
// both families, the shared frame, picking across rooms, the layer that a
// camera move or a selection does not rebuild, and the flying camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene/flight.h"
#include "scene/level_range.h"
#include "scene/scene_view.h"
#include "scene/sector_map.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/test_util.h"

using namespace ruvik;
using scenetest::AddRoom;

namespace {

// Rooms of 2 x 2 sectors in a row along x, 4 sectors apart.
Ttrlevel Rooms(int n, int levelVersion = kTR2) {
  Ttrlevel level;
  level.LevelVersion = levelVersion;
  for (int r = 0; r < n; ++r) AddRoom(level, 2, 2, r * 4096, 0);
  // The rectangle's and the triangle's object textures.
  const uint8_t corners[16] = {1, 0, 1, 0, 255, 31, 1, 0, 255, 31, 255, 31, 1, 0, 255, 31};
  scenetest::AddObjectTexture(level, 0, corners);
  scenetest::AddObjectTexture(level, 0, corners);
  return level;
}

void Link(Ttrlevel& level, int from, int to) {
  troom& room = level.rooms[size_t(from)];
  room.SetPortalCount(uint16_t(room.numPortals + 1));
  Portal& p = room.portals.back();
  p = Portal{};
  p.adjoiningRoom = uint16_t(to);
  // A doorway on the room's +x wall.
  const int16_t corners[4][3] = {
      {2048, -1024, 0}, {2048, 0, 0}, {2048, 0, 1024}, {2048, -1024, 1024}};
  std::memcpy(p.vertices, corners, sizeof corners);
}

void Both(Ttrlevel& level, int a, int b) {
  Link(level, a, b);
  Link(level, b, a);
}

TEST(LevelRange, RoomsWithinPortalsFollowTheGraph) {
  // A ring 0-1-2-3-4-5-0; a dead end 6 off room 0; room 3 names room 99,
  // which the level does not have.
  Ttrlevel level = Rooms(7);
  for (int r = 0; r < 6; ++r) Both(level, r, (r + 1) % 6);
  Link(level, 0, 6);
  Link(level, 3, 99);
  struct Case {
    int room, depth;
    std::vector<int> expected;
  } cases[] = {
      {0, 1, {0, 1, 5, 6}}, {0, 2, {0, 1, 5, 6, 2, 4}}, {0, 3, {0, 1, 5, 6, 2, 4, 3}},
      {6, 1, {6}},        // the dead end leads nowhere
      {3, 1, {3, 2, 4}},  // the missing room is left out
      {6, 0, {6}},        // depth 0: the room alone
      {99, 2, {}},        // no such room
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoomsWithinPortals(level, c.room, c.depth), c.expected)
        << "room " << c.room << " depth " << c.depth;
  // The range clamps the depth to 1..3 and keeps the selected room first.
  RangeOptions o;
  o.range = ViewRange::Neighbours;
  o.depth = 9;
  EXPECT_EQ(RoomsToDraw(level, 0, o), (std::vector<int>{0, 1, 5, 6, 2, 4, 3}));
  o.depth = 0;
  EXPECT_EQ(RoomsToDraw(level, 0, o), (std::vector<int>{0, 1, 5, 6}));
  o.range = ViewRange::SelectedRoom;
  EXPECT_EQ(RoomsToDraw(level, 4, o), (std::vector<int>{4}));
}

TEST(LevelRange, FlipShowsAlternatesInTheFirstThreeGames) {
  // Rooms 0 and 1 have alternates 3 and 4; room 2 has none.
  Ttrlevel level = Rooms(5, kTR2);
  level.rooms[0].alternateRoom = 3;
  level.rooms[1].alternateRoom = 4;
  level.rooms[1].alternateGroup = 7;  // not a group in these games
  RangeOptions o;
  o.range = ViewRange::WholeLevel;
  EXPECT_EQ(AlternateRooms(level), (std::vector<bool>{false, false, false, true, true}));
  EXPECT_EQ(RoomsToDraw(level, 0, o), (std::vector<int>{0, 1, 2}));
  o.flipped = true;
  EXPECT_EQ(RoomsToDraw(level, 0, o), (std::vector<int>{3, 4, 2}));
  o.flipGroup = 7;  // the group is not a choice before the fourth game
  EXPECT_EQ(RoomsToDraw(level, 0, o), (std::vector<int>{3, 4, 2}));
  EXPECT_TRUE(FlipGroups(level).empty());
  // An alternate room that is selected is shown, once.
  o.flipped = false;
  EXPECT_EQ(RoomsToDraw(level, 3, o), (std::vector<int>{0, 1, 2, 3}));
}

TEST(LevelRange, FlipByGroupInTheFourthAndFifthGames) {
  for (int version : {int(kTR4), int(kTR4) + 1}) {
    Ttrlevel level = Rooms(6, version);
    level.rooms[0].alternateRoom = 3, level.rooms[0].alternateGroup = 1;
    level.rooms[1].alternateRoom = 4, level.rooms[1].alternateGroup = 2;
    level.rooms[2].alternateRoom = 5, level.rooms[2].alternateGroup = 1;
    EXPECT_EQ(FlipGroups(level), (std::vector<int>{1, 2})) << version;
    RangeOptions o;
    o.range = ViewRange::WholeLevel;
    o.flipped = true;
    EXPECT_EQ(RoomsToDraw(level, 0, o), (std::vector<int>{3, 4, 5})) << version;
    o.flipGroup = 1;
    EXPECT_EQ(RoomsToDraw(level, 0, o), (std::vector<int>{3, 1, 5})) << version;
    o.flipGroup = 2;
    EXPECT_EQ(RoomsToDraw(level, 0, o), (std::vector<int>{0, 4, 2})) << version;
    EXPECT_EQ(ShownRoom(level, 1, false, 2), 1);
  }
}

TEST(LevelRange, SceneOriginRoundTripsAndRoomsShareOneFrame) {
  Ttrlevel level = Rooms(3);
  const SceneOrigin origin = LevelOrigin(level);
  // The rooms span x 0..10240 and z 0..2048: the centre, in whole sectors.
  EXPECT_EQ(origin.x, 5120);
  EXPECT_EQ(origin.z, 1024);
  const Vec3 p = ToScene(origin, 6144, -512, 0);
  EXPECT_FLOAT_EQ(p.x, 2.0f);
  EXPECT_FLOAT_EQ(p.z, 2.0f);  // the scene's z runs against the level's
  double x, y, z;
  FromScene(origin, p, x, y, z);
  EXPECT_DOUBLE_EQ(x, 6144);
  EXPECT_NEAR(y, -512, 1e-3);
  EXPECT_DOUBLE_EQ(z, 0);
}

struct NullPanel : HostPanel {
  int Width() const override { return 640; }
  int Height() const override { return 480; }
  void SetBackgroundColor(uint32_t) override {}
  void RequestFrame() override {}
};

// A session on three linked rooms, viewed through a recording device.
struct LevelView : ::testing::Test {
  Session session;
  RecordingDevice device;
  NullPanel panel;
  SceneView view;

  void SetUp() override {
    session.level = Rooms(3);
    Both(session.level, 0, 1);
    Both(session.level, 1, 2);
    scenetest::OpenSession(session);
    view.Attach(&device, &panel);
    view.SetSession(&session);
    view.OpenLevel();
  }
  void Whole() {
    RangeOptions o;
    o.range = ViewRange::WholeLevel;
    view.SetRange(o);
  }
  size_t Locks() const {
    return size_t(std::count_if(device.calls.begin(), device.calls.end(),
                                [](const RecordingDevice::Call& c) { return c.op == "Lock"; }));
  }
  // The view looks straight up at the middle of room r's first sector (the
  // fixture's face is wound to be seen from below).
  void LookUpAt(int r) {
    const troom& room = session.level.rooms[size_t(r)];
    FlightCamera c;
    c.x = room.x + 512, c.z = room.z + 512, c.y = 4096;
    c.pitch = 89;
    view.SetFreeFlight(true);
    view.SetFlight(c);
    view.Viewport().Render();
  }
};

TEST_F(LevelView, WholeLevelDrawsEveryRoomInOneFrame) {
  Whole();
  view.Viewport().Render();
  const LevelLayer& layer = view.Layer3D();
  EXPECT_EQ(layer.rooms, (std::vector<int>{0, 1, 2}));
  ASSERT_TRUE(layer.Chunk(0) && layer.Chunk(1) && layer.Chunk(2));
  EXPECT_EQ(view.State().counts.rooms, 3);
  EXPECT_EQ(view.State().counts.rectangles, 3);
  // Rooms 4 sectors apart are 8 scene units apart (the scene is scaled by 2).
  EXPECT_NEAR(layer.Chunk(1)->min.x - layer.Chunk(0)->min.x, 8.0f, 1e-4f);
  EXPECT_NEAR(layer.Chunk(2)->min.x - layer.Chunk(1)->min.x, 8.0f, 1e-4f);
  // Every tag names its room.
  size_t emitted = 0;
  for (int r : layer.rooms) {
    const RoomChunk& c = *layer.Chunk(r);
    emitted += c.gl.EmittedCount();
    for (size_t i = 0; i < c.gl.EmittedCount(); ++i)
      ASSERT_EQ(PickName::FromTag(c.gl.Emitted(i).tag).room, c.room);
  }
  EXPECT_EQ(layer.vertices, emitted);
}

TEST_F(LevelView, CameraMovesAndSelectionsDoNotRebuildTheRooms) {
  Whole();
  view.Viewport().Render();
  const size_t built = Locks();
  const size_t vertices = view.Layer3D().vertices;
  // Orbiting, flying, then another selection: only the small selection
  // layer is written again.
  view.Viewport().MouseDown(MouseButton::Right, false, false, 10, 10);
  view.Viewport().MouseMove(true, false, false, 60, 30);
  view.Viewport().Render();
  EXPECT_EQ(Locks(), built);
  view.SetFreeFlight(true);
  FlightCamera c = view.Flight();
  Fly(c, FlightKeys{true, false, false, false, false, false, false}, 0.5, 1);
  view.SetFlight(c);
  view.Viewport().Render();
  EXPECT_EQ(Locks(), built);
  session.SelectRoom(2);
  view.Rebuild();
  view.Viewport().Render();
  EXPECT_LE(Locks(), built + 3);  // the selection layer's batches at most
  EXPECT_EQ(view.Layer3D().vertices, vertices);
  EXPECT_EQ(view.Layer3D().rooms, (std::vector<int>{0, 1, 2}));
  // An edit does rebuild them.
  const size_t before = Locks();
  view.LevelChanged();
  view.Rebuild();
  view.Viewport().Render();
  EXPECT_GT(Locks(), before + 1);
}

// Vertices sent by UnlockRange, and the number of whole-buffer Unlocks.
struct Uploads {
  size_t ranges = 0, rangeVertices = 0, wholes = 0;
};
// of the layer's batches (the selection's own are written whole every build).
Uploads CountUploads(const RecordingDevice& device, const LevelLayer& layer) {
  Uploads u;
  for (const RecordingDevice::Call& c : device.calls) {
    if (c.op != "UnlockRange" && c.op != "Unlock") continue;
    bool ours = false;
    for (const Tvbuffer& b : layer.batches.items) ours = ours || b.vertexBuffer == c.args[0];
    if (!ours) continue;
    if (c.op == "UnlockRange") ++u.ranges, u.rangeVertices += size_t(c.args[2]);
    if (c.op == "Unlock") ++u.wholes;
  }
  return u;
}

TEST_F(LevelView, AnEditOfOneRoomSendsOnlyThatRoomsVertices) {
  Whole();
  view.Viewport().Render();
  const Tvbuffer& solid = view.Layer3D().batches.items[0];
  const std::vector<Vertex24> before = device.buffers[solid.vertexBuffer];
  ASSERT_EQ(before.size(), 27u);  // three rooms of a rectangle and a triangle
  // Room 1's first vertex rises; only room 1 is emitted and sent again.
  session.level.rooms[1].vertices8[0].y = -256;
  Change change;
  change.page = EditPage::kRooms;
  change.room = 1;
  device.Forget();
  view.LevelEdited(change);
  view.Rebuild();
  view.Viewport().Render();
  const Uploads u = CountUploads(device, view.Layer3D());
  EXPECT_EQ(u.wholes, 0u);
  EXPECT_EQ(u.ranges, 1u);         // its one run: both faces use page 0
  EXPECT_EQ(u.rangeVertices, 9u);  // 9 x 24 bytes of 27 x 24
  EXPECT_EQ(view.Layer3D().work.emitted, 1);
  EXPECT_EQ(view.Layer3D().work.patched, 1);
  const std::vector<Vertex24> patched = device.buffers[solid.vertexBuffer];
  EXPECT_FALSE(SameBytes(before.data(), patched.data(), before.size() * sizeof(Vertex24)));
  // What a build of every room makes of the level now.
  view.LevelChanged();
  view.Rebuild();
  view.Viewport().Render();
  EXPECT_TRUE(view.Layer3D().work.whole);
  const std::vector<Vertex24>& whole = device.buffers[view.Layer3D().batches.items[0].vertexBuffer];
  ASSERT_EQ(whole.size(), patched.size());
  EXPECT_TRUE(SameBytes(whole.data(), patched.data(), whole.size() * sizeof(Vertex24)));
  // A room that gains a face cannot keep its place: the batches are laid out anew.
  troom& room = session.level.rooms[2];
  room.SetTriangleCount(2);
  room.triangles8[1] = {{0, 2, 3}, 1};
  device.Forget();
  change.page = EditPage::kStaticMeshes;
  change.room = 2;
  view.LevelEdited(change);
  view.Rebuild();
  view.Viewport().Render();
  EXPECT_EQ(view.Layer3D().work.emitted, 1);
  EXPECT_TRUE(view.Layer3D().work.whole);
  EXPECT_EQ(CountUploads(device, view.Layer3D()).ranges, 0u);
  EXPECT_EQ(view.Layer3D().vertices, 30u);
}

TEST_F(LevelView, ALostDeviceContextMakesTheRoomsBuffersAgain) {
  Whole();
  view.Viewport().Render();
  const size_t vertices = view.Layer3D().vertices;
  view.Viewport().RecreateDevices();
  view.Viewport().Render();
  const Tvbuffer& solid = view.Layer3D().batches.items[0];
  EXPECT_TRUE(view.Layer3D().work.whole);
  EXPECT_EQ(view.Layer3D().work.emitted, 0);  // the rooms' records are kept
  ASSERT_NE(solid.vertexBuffer, 0u);
  EXPECT_EQ(device.buffers[solid.vertexBuffer].size(), vertices);
}

TEST_F(LevelView, FlipShowsTheAlternateInTheSelectedRoomRangeToo) {
  session.level.rooms[0].alternateRoom = 2;
  RangeOptions o;  // Selected Room
  view.SetRange(o);
  LookUpAt(0);
  EXPECT_EQ(view.PickAt(320, 240).room, -1);  // the selected room itself
  o.flipped = true;
  view.SetRange(o);
  EXPECT_EQ(view.ShownRoom(), 2);
  EXPECT_EQ(RoomsToDraw(session.level, 0, o), (std::vector<int>{2}));
  // The camera and the picture are room 2's; a click names room 2.
  LookUpAt(2);
  const PickName hit = view.PickAt(320, 240);
  EXPECT_EQ(hit.room, 2);
  EXPECT_TRUE(hit.kind == kPickRoomRectangle || hit.kind == kPickRoomTriangle);
  // As the other ranges draw it.
  o.range = ViewRange::WholeLevel;
  EXPECT_EQ(RoomsToDraw(session.level, 0, o), (std::vector<int>{2, 1}));
}

TEST_F(LevelView, NeighboursFollowTheSelectionAndDepth) {
  RangeOptions o;
  o.range = ViewRange::Neighbours;
  o.depth = 1;
  view.SetRange(o);
  view.Viewport().Render();
  EXPECT_EQ(view.Layer3D().rooms, (std::vector<int>{0, 1}));
  session.SelectRoom(1);
  view.Rebuild();
  view.Viewport().Render();
  EXPECT_EQ(view.Layer3D().rooms, (std::vector<int>{1, 0, 2}));
  o.depth = 2;
  session.SelectRoom(0);
  view.SetRange(o);
  view.Viewport().Render();
  EXPECT_EQ(view.Layer3D().rooms, (std::vector<int>{0, 1, 2}));
}

TEST_F(LevelView, PickingAFaceOfAnotherRoomNamesThatRoom) {
  Whole();
  for (int r : {2, 1, 0}) {
    LookUpAt(r);
    const PickName hit = view.PickAt(320, 240);
    EXPECT_EQ(hit.room, r);
    EXPECT_TRUE(hit.kind == kPickRoomRectangle || hit.kind == kPickRoomTriangle) << int(hit.kind);
    // The click then selects that room and the sector under the pointer.
    session.SelectRoom(hit.room);
    const ClickOutcome out = PanelClick(session, hit);
    EXPECT_EQ(session.selectedRoom, r);
    EXPECT_EQ(out.sector, (SectorCell{1, 1}));
  }
  // Looking at empty space picks nothing.
  FlightCamera away;
  away.y = -4096, away.pitch = 80;
  view.SetFlight(away);
  view.Viewport().Render();
  EXPECT_EQ(view.PickAt(320, 240).kind, kPickNothing);
}

TEST_F(LevelView, PortalOutlinesArePickedAsTheRoomTheyLeadTo) {
  RangeOptions o;
  o.range = ViewRange::WholeLevel;
  o.outlinePortals = true;
  view.SetRange(o);
  // From inside room 0, looking along +x at its doorway to room 1.
  FlightCamera c;
  c.x = 1024, c.y = -512, c.z = 512, c.yaw = 90;
  view.SetFreeFlight(true);
  view.SetFlight(c);
  view.Viewport().Render();
  const PickName hit = view.PickAt(320, 240);
  EXPECT_EQ(hit.kind, kPickPortal);
  EXPECT_EQ(hit.index, 1);
  EXPECT_EQ(hit.room, 0);
}

TEST_F(LevelView, OrbitCentresOnTheSelectedRoomInEveryRange) {
  // Selected Room: the room's own frame, no pivot.
  session.SelectRoom(2);
  view.CenterCamera();
  view.Viewport().Render();
  const Matrix one = view.Viewport().world * view.Viewport().view;
  EXPECT_EQ(view.Viewport().pivot[0], 0);
  // Whole Level: the same picture of room 2, turned about its centre.
  Whole();
  view.CenterCamera();
  view.Viewport().Render();
  const Vec3 centre = ToScene(view.Origin(), 2 * 4096 + 1024, -512, 1024);
  EXPECT_NEAR(view.Viewport().pivot[0], centre.x, 1e-4);
  const Vec3 a = TransformPoint(Vec3{0, 0, 0}, one);
  const Vec3 b = TransformPoint(centre, view.Viewport().world * view.Viewport().view);
  EXPECT_NEAR(a.x, b.x, 1e-3);
  EXPECT_NEAR(a.z, b.z, 1e-3);
}

TEST(Flight, GoToEndsLookingAtTheTarget) {
  Ttrlevel level = Rooms(3);
  FlightCamera from;
  from.x = -5000, from.y = -3000, from.z = 7000, from.yaw = 200, from.pitch = 10;
  const GoToTarget targets[] = {RoomTarget(level, 2), SectorTarget(level, 1, 2, 1),
                                GoToTarget{100, -200, 300, 2048, true}};
  for (const GoToTarget& t : targets) {
    ASSERT_TRUE(t.valid);
    const FlightCamera end = GoToEnd(from, t);
    // Along the path, ending exactly at its end.
    EXPECT_EQ(PathPoint(from, end, 1.0), end);
    EXPECT_EQ(PathPoint(from, end, 0.0).x, from.x);
    const FlightCamera mid = PathPoint(from, end, 0.5);
    EXPECT_GT(mid.x, std::min(from.x, end.x));
    EXPECT_LT(mid.x, std::max(from.x, end.x));
    double dx, dy, dz;
    LookDirection(end, dx, dy, dz);
    const double tx = t.x - end.x, ty = t.y - end.y, tz = t.z - end.z;
    const double distance = std::sqrt(tx * tx + ty * ty + tz * tz);
    EXPECT_NEAR(distance, t.distance, 1e-6);
    EXPECT_NEAR((dx * tx + dy * ty + dz * tz) / distance, 1.0, 1e-9);
  }
  // The yaw turns the short way: from 350 to 10 degrees passes 0, not 180.
  FlightCamera a, b;
  a.yaw = 350, b.yaw = 10;
  const double yaw = PathPoint(a, b, 0.5).yaw;
  EXPECT_TRUE(std::fabs(yaw - 360) < 1e-9 || std::fabs(yaw) < 1e-9) << yaw;
  EXPECT_FALSE(SectorTarget(level, 1, 3, 1).valid);
  EXPECT_FALSE(RoomTarget(level, 3).valid);
  EXPECT_FALSE(ItemTarget(level, 0).valid);
}

TEST(Flight, KeysMoveAlongTheViewAndTheMouseTurnsIt) {
  FlightCamera c;
  c.yaw = 90;  // looking along +x
  Fly(c, FlightKeys{true, false, false, false, false, false, false}, 1, 1);
  EXPECT_NEAR(c.x, kFlightUnitsPerSecond, 1e-6);
  EXPECT_NEAR(c.z, 0, 1e-6);
  Fly(c, FlightKeys{false, false, false, true, false, false, true}, 0.25, 1);  // right, fast
  EXPECT_NEAR(c.z, -kFlightUnitsPerSecond, 1e-6);
  Fly(c, FlightKeys{false, false, false, false, false, true, false}, 0.5, 2);  // up
  EXPECT_NEAR(c.y, -kFlightUnitsPerSecond, 1e-6);
  Look(c, 40, -40);
  EXPECT_NEAR(c.yaw, 100, 1e-9);
  EXPECT_NEAR(c.pitch, 10, 1e-9);
  Look(c, 0, -10000);
  EXPECT_EQ(c.pitch, 89);
  const double y = c.y;
  WheelMove(c, 1, 1, false);
  EXPECT_LT(c.y, y);  // looking up, forward rises
}

TEST(Flight, OverviewLooksDownAtTheMiddleOfTheBox) {
  const LevelBox box{0, -2048, 0, 20480, 0, 10240};
  const FlightCamera c = Overview(box, 16.0 / 9);
  EXPECT_DOUBLE_EQ(c.pitch, -45);
  double dx, dy, dz;
  LookDirection(c, dx, dy, dz);
  const double tx = 10240 - c.x, ty = -1024 - c.y, tz = 5120 - c.z;
  const double d = std::sqrt(tx * tx + ty * ty + tz * tz);
  EXPECT_NEAR((dx * tx + dy * ty + dz * tz) / d, 1.0, 1e-9);
  EXPECT_LT(c.y, box.minY);  // above the level
  EXPECT_GT(d, 10240);       // far enough to take in its width
}

TEST(PickName, RoomRoundTripsThroughTheTag) {
  const PickName a{kPickStatic, 7, 300};
  EXPECT_EQ(PickName::FromTag(a.Tag()), a);
  EXPECT_EQ(a.Tag()[5], 1);
  // One room alone leaves the bytes as they were.
  const PickName b{kPickItem, 4};
  EXPECT_EQ(b.Tag(), (PickTag{kPickItem, 4, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(PickName::FromTag(b.Tag()).room, -1);
}

}  // namespace
