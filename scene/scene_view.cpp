/*
 * SceneView ties the texture atlas, viewport, camera, vertex layer and batch lists together, and
 * builds the scene through the viewport's render callback. Build takes one of two paths. With one
 * room, RenderScene fills the single batch list. With several rooms, the LevelLayer is updated
 * room by room, the selection goes into the vertex layer, and the level's own batches are handed
 * to the viewport as extra batches. The camera either orbits, through the viewport's box fit and
 * pivot, or flies, with a FlightCamera applied again after every build. Scene coordinates are
 * relative to Origin: the shown room's origin, or the level's when several rooms are drawn.
 */
#include "scene/scene_view.h"

#include <cmath>

#include "scene/helper_images.h"
#include "scene/sector_map.h"

namespace ruvik {

namespace {
constexpr double kRadiansToDegrees = 57.29577951308232;

// A room index counts only when it is below both the header's room count and the number of rooms
// actually stored.
bool HasRoom(const Ttrlevel& level, int r) {
  return r >= 0 && r < level.numRooms && size_t(r) < level.rooms.size();
}
}  // namespace

// There are two batch sets: `batches` for one room or for the selection, and `level.batches` for
// the rooms of a several-room build. The render callback holds `this`.
SceneView::SceneView() {
  PrepareSceneBatches(batches);
  PrepareSceneBatches(level.batches);
  viewport.SetCamera(&camera);
  viewport.SetAtlas(&atlas);
  viewport.batchList = &batches;
  viewport.SetBackgroundColor(0x808000);
  viewport.renderCallback = [this] { Build(); };
}

void SceneView::Attach(RenderDevice* device, HostPanel* panel) {
  viewport.SetDevice(device);
  atlas.SetDevice(device);
  viewport.AttachPanel(panel);
}

void SceneView::SetSession(const Session* s) {
  session = s;
  // Clearing sceneBuilt makes the viewport build again before its next frame.
  viewport.sceneBuilt = 0;
}

void SceneView::LevelEdited(const Change& c) {
  // Edits on the rooms, static meshes and TRC rooms pages count as room edits.
  const bool roomPage = c.page == EditPage::kRooms || c.page == EditPage::kStaticMeshes ||
                        c.page == EditPage::kTrcRooms;
  // An item edit needs an item index of 0 or more, and a room edit needs a room index of 0 or
  // more. Anything else, including a room page with room -1, marks the whole level stale.
  if (c.page == EditPage::kItems && c.item >= 0) {
    ItemChanged(c.item);  // a room it left or joined has another item list
  } else if (roomPage && c.room >= 0) {
    RoomChanged(c.room);
  } else {
    LevelChanged();
  }
}

void SceneView::SetOptions(const ViewOptions& o) { options = o; }

void SceneView::LoadHelperTextures(const std::string& programFolder) {
  ruvik::LoadHelperTextures(atlas, programFolder);
  if (session && session->IsOpen()) BuildTexturePages(session->level, atlas, 0);
}

void SceneView::OpenLevel() {
  if (!session) return;
  // Texture pages need a device. Without one, only the mesh list, the level origin and the far
  // plane are prepared.
  if (viewport.Device()) BuildTexturePages(session->level, atlas, 0);
  PrepareScene(state, session->level);
  levelOrigin = LevelOrigin(session->level);
  level.stale = true;
  // The far plane takes in the whole level (scene units are half sectors).
  std::vector<int> all;
  for (int r = 0; r < session->level.numRooms; ++r) all.push_back(r);
  const LevelBox box = RoomsBox(session->level, all);
  const double dx = box.maxX - box.minX, dy = box.maxY - box.minY, dz = box.maxZ - box.minZ;
  // The level box diagonal is turned into scene units by dividing by 512, then multiplied by 6,
  // with 1000 as the floor. A 102400 × 10240 × 102400 box has a diagonal of about 145177, so the
  // far plane is 145177 / 512 × 6 ≈ 1701.
  viewport.farPlane = std::max(1000.0, 6 * std::sqrt(dx * dx + dy * dy + dz * dz) / 512);
  viewport.sceneBuilt = 0;
}

void SceneView::SetRange(const RangeOptions& r) {
  // Switching between one room and several rooms changes Origin, so the camera is moved only when
  // the frame actually switches.
  const bool wasSeveral = SeveralRooms();
  range = r;
  viewport.sceneBuilt = 0;
  if (wasSeveral != SeveralRooms()) {
    if (freeFlight) {
      ApplyCamera();
    } else {
      CenterCamera();
    }
  }
  viewport.DrawFrame();
}

SceneOrigin SceneView::Origin() const {
  // Several rooms use the origin stored by OpenLevel. One room uses the shown room's origin, or a
  // default origin when that room is absent.
  if (SeveralRooms()) return levelOrigin;
  const int shown = ShownRoom();
  if (!session || !HasRoom(session->level, shown)) return {};
  return RoomOrigin(session->level.rooms[size_t(shown)]);
}

int SceneView::ShownRoom() const {
  if (!session) return -1;
  return ruvik::ShownRoom(session->level, session->selectedRoom, range.flipped, range.flipGroup);
}

void SceneView::ApplyCamera() {
  // While orbiting this does nothing, and the viewport's mouse navigation drives the camera.
  if (freeFlight) ApplyFlight(camera, flight, Origin());
}

FlightCamera SceneView::FlightFromOrbit() const {
  // Inverting world × view gives the camera-to-scene matrix: row 3 holds the eye position and row
  // 2 holds the view's z axis.
  const Matrix m = Inverse(viewport.WorldMatrix() * viewport.view);
  FlightCamera c;
  FromScene(Origin(), Vec3{m.m[3][0], m.m[3][1], m.m[3][2]}, c.x, c.y, c.z);
  // The view's z axis in the scene; the scene's z runs against the level's.
  const Vec3 ahead = Normalize(Vec3{m.m[2][0], m.m[2][1], m.m[2][2]});
  const double dx = ahead.x, dy = ahead.y, dz = -ahead.z;
  // Yaw is atan2(x, z) in degrees, wrapped into 0–360. For example, ahead = (1, 0, 0) gives yaw
  // 90, and ahead = (0, 0, -1) gives dz = 1 and yaw 0.
  c.yaw = std::atan2(dx, dz) * kRadiansToDegrees;
  if (c.yaw < 0) c.yaw += 360;
  // The inner clamp keeps asin defined when normalising leaves |y| just above 1. Pitch is then
  // held within ±89 degrees.
  c.pitch = std::clamp(-std::asin(std::clamp(dy, -1.0, 1.0)) * kRadiansToDegrees, -89.0, 89.0);
  return c;
}

void SceneView::SetFreeFlight(bool on) {
  if (on == freeFlight) return;
  if (on) {
    // The flight must be read before the rotation, translation and pivot are cleared, because
    // FlightFromOrbit reads the viewport's current matrices.
    flight = FlightFromOrbit();
    freeFlight = true;
    viewport.mouseNavigation = false;
    viewport.rotationX = viewport.rotationY = viewport.rotationZ = 0;
    viewport.translationX = viewport.translationY = viewport.translationZ = 0;
    viewport.pivot[0] = viewport.pivot[1] = viewport.pivot[2] = 0;
    ApplyCamera();
  } else {
    freeFlight = false;
    camera.freeView = false;
    viewport.mouseNavigation = true;
    CenterCamera();
  }
  viewport.DrawFrame();
}

void SceneView::SetFlight(const FlightCamera& c) {
  flight = c;
  ApplyCamera();
  viewport.DrawFrame();
}

void SceneView::Fit(const SceneOrigin& centre, double minX, double maxX, double minY, double maxY,
                    double maxZ) {
  // For several rooms the pivot is the centre in level scene coordinates. For one room it stays at
  // the room origin (0, 0, 0).
  const Vec3 p = SeveralRooms() ? ToScene(levelOrigin, centre.x, centre.y, centre.z) : Vec3{};
  viewport.boxMin[0] = minX;
  viewport.boxMax[0] = maxX;
  viewport.boxMin[1] = minY;
  viewport.boxMax[1] = maxY;
  viewport.boxMax[2] = maxZ;
  // FlightFromOrbit's min z is not set here; it keeps its earlier value unless the caller writes
  // it afterwards, as CenterCamera does.
  viewport.FitView();
  viewport.pivot[0] = p.x;
  viewport.pivot[1] = p.y;
  viewport.pivot[2] = p.z;
}

FlightCamera SceneView::GoTo(const GoToTarget& target) {
  if (!target.valid) return flight;
  // When flying, the camera is not moved here: only the end of the path is returned.
  if (freeFlight) return GoToEnd(flight, target);
  // Orbiting: the centre moves to the target, framed at its distance.
  const double s = target.distance / 1024;
  const SceneOrigin centre{target.x, target.y, target.z};
  if (SeveralRooms()) {
    Fit(centre, -s, s, -s, s, s);
  } else {
    // One room: the target in the room's own frame.
    const Vec3 p = ToScene(Origin(), target.x, target.y, target.z);
    // The target's room scene position is halved, and its y is negated. For p = (10, 4, 6) and s =
    // 2, this gives x 3..7, y -4..0 and max z 5.
    Fit(centre, p.x / 2 - s, p.x / 2 + s, -p.y / 2 - s, -p.y / 2 + s, p.z / 2 + s);
  }
  viewport.DrawFrame();
  return flight;
}

void SceneView::Build() {
  RenderDevice* device = viewport.Device();
  if (!device || !session) return;
  if (!SeveralRooms()) {
    // In one-room mode there are no extra batches, and RenderScene fills state (counts, frame,
    // map) itself.
    viewport.moreBatches = nullptr;
    RenderScene(gl, *session, options, state, batches, *device, ShownRoom());
  } else {
    const Ttrlevel& l = session->level;
    const int selected = session->selectedRoom;
    const std::vector<int> rooms = RoomsToDraw(l, selected, range);
    // Only rooms marked stale are emitted again into level.batches. The selection then goes into
    // `gl` and is sorted and built into `batches`. The copies into state below give the window the
    // same fields as the one-room path.
    UpdateLevel(level, *session, options, range, rooms, levelOrigin, state, *device);
    EmitSelection(gl, *session, options, level, state);
    gl.Sort();
    gl.Build(batches, *device);
    viewport.moreBatches = &level.batches;
    state.counts = level.counts;
    // When the selected room is absent, the previous frame is kept.
    if (HasRoom(l, selected)) state.frame = ComputeRoomFrame(l.rooms[size_t(selected)]);
    state.sectorMap = DrawSectorMap(*session, selected);
  }
  // The flying camera is written into the viewport camera after every build.
  ApplyCamera();
  if (built) built();
}

void SceneView::CenterCamera() {
  // Both the selected room and the room shown in its place must exist.
  if (!session || !HasRoom(session->level, session->selectedRoom)) return;
  const Ttrlevel& l = session->level;
  const int shown = ShownRoom();
  if (!HasRoom(l, shown)) return;
  if (freeFlight) {
    // SetFlight applies the camera and draws the frame itself.
    SetFlight(GoToEnd(flight, RoomTarget(l, shown)));
    return;
  }
  const RoomFrame f = ComputeRoomFrame(l.rooms[size_t(shown)]);
  Fit(RoomOrigin(l.rooms[size_t(shown)]), f.boxMinX, f.boxMaxX, f.boxMinY, f.boxMaxY, f.boxMaxZ);
  viewport.boxMin[2] = f.boxMinZ;
  viewport.DrawFrame();
}

void SceneView::RenderCentred() {
  // Building first makes the counts, frame and sector map current before centring and drawing.
  viewport.BuildScene();
  CenterCamera();
  viewport.Render();
}

PickName SceneView::PickAt(int x, int y) const {
  if (SeveralRooms()) return PickLevel(level, viewport, x, y);
  PickName hit = ruvik::PickAt(gl, viewport, x, y);
  // The alternate drawn in the selected room's place: what was hit is in it.
  const int shown = ShownRoom();
  // Only hits that carry no room of their own are given the shown room, and only when that room is
  // the alternate rather than the selected one.
  if (hit.kind != kPickNothing && hit.room < 0 && session && shown != session->selectedRoom)
    hit.room = shown;
  return hit;
}

}  // namespace ruvik
