/*
 * Free-flight camera maths in level units with y pointing down. LookDirection turns yaw and pitch
 * into a unit vector, and Fly, WheelMove, LookingAt and ApplyFlight all build on it. The input
 * handlers change a FlightCamera in place, while LookingAt, PathPoint and Overview return new
 * cameras. The Go To helpers turn a room, item, static or sector into a GoToTarget, GoToEnd turns
 * that into an end camera, and PathPoint blends toward that camera as t runs from 0 to 1.
 * ApplyFlight is the last step: it hands the camera to the viewport in scene coordinates.
 */
#include "scene/flight.h"

#include <algorithm>
#include <cmath>

namespace ruvik {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;
constexpr double kMaxPitch = 89;
constexpr double kFieldOfView = 45;  // vertical, degrees (the viewport's)

// An index must be below both the stated room count and the loaded vector's size, so a short
// vector is never read past its end.
bool HasRoom(const Ttrlevel& level, int r) {
  return r >= 0 && r < level.numRooms && size_t(r) < level.rooms.size();
}
}  // namespace

// Yaw 0 gives (0, 0, 1) and yaw 90 gives (1, 0, 0). Positive pitch gives a negative dy, which
// looks up because y grows downward; for example, pitch 30 at yaw 0 gives (0, -0.5, 0.866).
void LookDirection(const FlightCamera& c, double& dx, double& dy, double& dz) {
  const double yaw = c.yaw * kDegree, pitch = c.pitch * kDegree;
  dx = std::sin(yaw) * std::cos(pitch);
  dy = -std::sin(pitch);
  dz = std::cos(yaw) * std::cos(pitch);
}

void Fly(FlightCamera& c, const FlightKeys& k, double seconds, double speed) {
  // For example, speed 1 for 0.5 s with Shift held gives 4096 * 1 * 0.5 * 4 = 8192 units.
  const double step = kFlightUnitsPerSecond * speed * seconds * (k.fast ? kFastFactor : 1);
  double dx, dy, dz;
  LookDirection(c, dx, dy, dz);
  // Each opposing key pair cancels to 0 when both keys are held.
  const double ahead = (k.forward ? 1 : 0) - (k.back ? 1 : 0);
  const double side = (k.right ? 1 : 0) - (k.left ? 1 : 0);
  const double lift = (k.up ? 1 : 0) - (k.down ? 1 : 0);
  const double yaw = c.yaw * kDegree;
  // Sideways movement uses only the yaw, along (cos yaw, 0, -sin yaw), so strafing never changes
  // height; at yaw 0, D moves along +x.
  c.x += step * (ahead * dx + side * std::cos(yaw));
  // The lift is subtracted because y points down, so E (up) makes y smaller.
  c.y += step * (ahead * dy - lift);
  c.z += step * (ahead * dz - side * std::sin(yaw));
}

void Look(FlightCamera& c, int dx, int dy) {
  // std::fmod keeps the sign of its first argument, so the next line wraps negative results: yaw
  // 10 with dx -80 gives -10, which becomes 350.
  c.yaw = std::fmod(c.yaw + dx * kLookDegreesPerPixel, 360.0);
  if (c.yaw < 0) c.yaw += 360;
  // A mouse moving up has a negative dy and so raises the pitch. The clamp to ±89 keeps cos(pitch)
  // from reaching 0, where dx and dz of the look direction would vanish.
  c.pitch = std::clamp(c.pitch - dy * kLookDegreesPerPixel, -kMaxPitch, kMaxPitch);
}

void WheelMove(FlightCamera& c, double steps, double speed, bool fast) {
  double dx, dy, dz;
  LookDirection(c, dx, dy, dz);
  // For example, 2 notches at speed 1 without fast move 2048 units along the look direction;
  // negative steps move backwards.
  const double d = steps * kWheelUnitsPerStep * speed * (fast ? kFastFactor : 1);
  c.x += d * dx;
  c.y += d * dy;
  c.z += d * dz;
}

// The camera is stepped back along its own look direction, so the point (x, y, z) lies exactly
// `distance` ahead of it.
FlightCamera LookingAt(double x, double y, double z, double distance, double yaw, double pitch) {
  FlightCamera c;
  c.yaw = yaw;
  c.pitch = std::clamp(pitch, -kMaxPitch, kMaxPitch);
  double dx, dy, dz;
  LookDirection(c, dx, dy, dz);
  c.x = x - dx * distance;
  c.y = y - dy * distance;
  c.z = z - dz * distance;
  return c;
}

FlightCamera PathPoint(const FlightCamera& from, const FlightCamera& to, double t) {
  // Returning `to` itself at or past 1 makes the path end exactly on it; t below 0 is clamped and
  // yields `from`.
  if (t >= 1) return to;
  t = std::max(t, 0.0);
  // This is a smoothstep curve: t 0.25 gives 0.15625 and t 0.5 gives 0.5, with zero slope at both
  // ends.
  const double e = t * t * (3 - 2 * t);  // eased at both ends
  // Going from 350 to 10: fmod gives -340, which becomes +20, so the yaw passes through 360 rather
  // than turning 340 degrees the other way. Intermediate yaws can therefore lie outside 0..360.
  double turn = std::fmod(to.yaw - from.yaw, 360.0);
  if (turn > 180) turn -= 360;
  if (turn < -180) turn += 360;
  FlightCamera c;
  c.x = from.x + (to.x - from.x) * e;
  c.y = from.y + (to.y - from.y) * e;
  c.z = from.z + (to.z - from.z) * e;
  c.yaw = from.yaw + turn * e;
  c.pitch = from.pitch + (to.pitch - from.pitch) * e;
  return c;
}

FlightCamera Overview(const LevelBox& b, double aspect) {
  const double cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2, cz = (b.minZ + b.maxZ) / 2;
  // The width and depth are at least 1024, so a tiny or empty box still places the camera a
  // positive distance back.
  const double dx = std::max(b.maxX - b.minX, 1024.0), dy = b.maxY - b.minY,
               dz = std::max(b.maxZ - b.minZ, 1024.0);
  const double vertical = std::tan(kFieldOfView / 2 * kDegree);
  // The aspect is floored at 0.01 so that a zero-width view never divides by zero.
  const double horizontal = vertical * std::max(aspect, 0.01);
  // Seen at 45 degrees the box's depth and height share the picture's height.
  const double slant = std::sqrt(0.5);
  const double tall = (dz + dy) * slant / 2;
  // The distance is whichever fits more tightly, the width across or the slanted depth plus
  // height, measured from the near half of the box; it is then pushed back half the slanted depth.
  // The final 5% leaves a margin.
  const double distance = std::max(dx / 2 / horizontal, tall / vertical) + dz * slant / 2;
  return LookingAt(cx, cy, cz, distance * 1.05, 0, -45);
}

// The target is the centre of the sector grid (512 is half a 1024-unit sector) at mid-height. For
// example, with 4 × 6 sectors and a height of 2048, the distance is sqrt(4096² + 6144² + 2048²) ≈
// 7663. The distance never drops below 2048.
GoToTarget RoomTarget(const Ttrlevel& level, int room) {
  GoToTarget t;
  if (!HasRoom(level, room)) return t;
  const troom& r = level.rooms[size_t(room)];
  t.x = r.x + r.numXSectors * 512.0;
  t.z = r.z + r.numZSectors * 512.0;
  t.y = (double(r.yTop) + r.yBottom) / 2;
  const double w = r.numXSectors * 1024.0, d = r.numZSectors * 1024.0,
               h = std::abs(double(r.yBottom) - r.yTop);
  t.distance = std::max(2048.0, std::sqrt(w * w + d * d + h * h));
  t.valid = true;
  return t;
}

// A combined index first covers the numItems entries of items1 and then continues into aiObjects:
// with numItems 10, index 12 is AI object 2. In both cases the target is raised by 256 units,
// which is up because y points down.
GoToTarget ItemTarget(const Ttrlevel& level, int e) {
  GoToTarget t;
  const size_t stated = size_t(std::max(level.numItems, 0));
  if (e < 0) return t;
  if (size_t(e) < stated) {
    if (size_t(e) >= level.items1.size()) return t;
    const Item1& it = level.items1[size_t(e)];
    t.x = it.x, t.y = it.y - 256, t.z = it.z;
  } else {
    const size_t a = size_t(e) - stated;
    if (a >= level.aiObjects.size() || int(a) >= level.numAiObjects) return t;
    const AiObject& it = level.aiObjects[a];
    t.x = it.x, t.y = it.y - 256, t.z = it.z;
  }
  t.valid = true;
  return t;
}

GoToTarget StaticTarget(const Ttrlevel& level, int room, int k) {
  GoToTarget t;
  if (!HasRoom(level, room) || k < 0) return t;
  const troom& r = level.rooms[size_t(room)];
  if (k >= r.numStatics) return t;
  // Older levels keep their statics in statics18 and later ones in statics20; k must also lie
  // within the room's numStatics.
  if (level.LevelVersion < kTR2) {
    if (size_t(k) >= r.statics18.size()) return t;
    t.x = r.statics18[size_t(k)].x, t.y = r.statics18[size_t(k)].y - 256,
    t.z = r.statics18[size_t(k)].z;
  } else {
    if (size_t(k) >= r.statics20.size()) return t;
    t.x = r.statics20[size_t(k)].x, t.y = r.statics20[size_t(k)].y - 256,
    t.z = r.statics20[size_t(k)].z;
  }
  t.valid = true;
  return t;
}

// Column and row are 1-based, and sectors are stored column by column. In a room 5 sectors deep,
// column 2 and row 4 is sector 1 * 5 + 3 = 8.
GoToTarget SectorTarget(const Ttrlevel& level, int room, int column, int row) {
  GoToTarget t;
  if (!HasRoom(level, room)) return t;
  const troom& r = level.rooms[size_t(room)];
  if (column < 1 || row < 1 || column > r.numXSectors || row > r.numZSectors) return t;
  t.x = r.x + (column - 0.5) * 1024;
  t.z = r.z + (row - 0.5) * 1024;
  const size_t s = size_t(column - 1) * r.numZSectors + size_t(row - 1);
  // A sector past the stored list, or one with floor -127, counts as a wall and takes the room's
  // yBottom; any other sector's floor is multiplied by 256.
  const bool wall = s >= r.sectors.size() || r.sectors[s].floor == -127;
  t.y = wall ? r.yBottom : r.sectors[s].floor * 256.0;
  t.valid = true;
  return t;
}

// Keeping the current yaw means the flight does not swing sideways; a pitch of -30 looks down onto
// the target.
FlightCamera GoToEnd(const FlightCamera& from, const GoToTarget& target) {
  return LookingAt(target.x, target.y, target.z, target.distance, from.yaw, -30);
}

// Switches the viewport to its free view, with the eye at the camera and the aim point 1024 level
// units ahead along the look direction, both converted by ToScene.
void ApplyFlight(TGLCamera& camera, const FlightCamera& c, const SceneOrigin& origin) {
  double dx, dy, dz;
  LookDirection(c, dx, dy, dz);
  camera.freeView = true;
  camera.freeEye = ToScene(origin, c.x, c.y, c.z);
  camera.freeTarget = ToScene(origin, c.x + dx * 1024, c.y + dy * 1024, c.z + dz * 1024);
}

}  // namespace ruvik
