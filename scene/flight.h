// Free flight: a camera at a point of the level (level units, y down) that
// looks along a yaw and a pitch; keys move it, the mouse turns it, the wheel
// moves it forward and back. "Go To" flies it along a short path to look at
// a target. Plain values and functions: the window feeds in its input.
#pragma once

#include "level/trlevel.h"
#include "render/viewport.h"
#include "scene/level_range.h"

namespace ruvik {

struct FlightCamera {
  double x = 0, y = 0, z = 0;  // level units
  double yaw = 0;              // degrees; 0 looks along +z, 90 along +x
  double pitch = 0;            // degrees; positive looks up (towards -y), within +-89
  bool operator==(const FlightCamera&) const = default;
};

// Level units per second at speed 1; Shift multiplies by kFastFactor.
constexpr double kFlightUnitsPerSecond = 4096;
constexpr double kFastFactor = 4;
constexpr double kLookDegreesPerPixel = 0.25;
constexpr double kWheelUnitsPerStep = 1024;  // one wheel notch at speed 1

struct FlightKeys {
  bool forward = false, back = false, left = false, right = false, down = false, up = false;
  bool fast = false;
  bool Any() const { return forward || back || left || right || down || up; }
};

// The unit vector the camera looks along, in level units (y down).
void LookDirection(const FlightCamera& c, double& dx, double& dy, double& dz);

// W/S along the look direction, A/D sideways in the horizontal plane, Q/E
// straight down and up, for `seconds` at `speed`.
void Fly(FlightCamera& c, const FlightKeys& keys, double seconds, double speed);
// Turns by a mouse move of (dx, dy) pixels (moving up looks up).
void Look(FlightCamera& c, int dx, int dy);
// Moves along the look direction by `steps` wheel notches.
void WheelMove(FlightCamera& c, double steps, double speed, bool fast);

// A camera `distance` units from (x, y, z), looking at it with that yaw and pitch.
FlightCamera LookingAt(double x, double y, double z, double distance, double yaw, double pitch);
// The point of the path from `from` to `to` at t in 0..1 (eased; the yaw
// turns the short way round). At 1 it is `to`.
FlightCamera PathPoint(const FlightCamera& from, const FlightCamera& to, double t);

// From above at 45 degrees, looking along +z, far enough back that the box
// fits a view of that aspect (vertical field of view 45 degrees).
FlightCamera Overview(const LevelBox& box, double aspect);

// What "Go To" looks at, in level units, and from how far.
struct GoToTarget {
  double x = 0, y = 0, z = 0, distance = 2048;
  bool valid = false;
};
GoToTarget RoomTarget(const Ttrlevel& level, int room);
GoToTarget ItemTarget(const Ttrlevel& level, int combinedIndex);
GoToTarget StaticTarget(const Ttrlevel& level, int room, int staticIndex);
GoToTarget SectorTarget(const Ttrlevel& level, int room, int column, int row);
// Where the camera ends: the target ahead of it, seen from the yaw the
// camera has, 30 degrees from above.
FlightCamera GoToEnd(const FlightCamera& from, const GoToTarget& target);

// Points the viewport's camera from `c` in the scene frame of `origin`.
void ApplyFlight(TGLCamera& camera, const FlightCamera& c, const SceneOrigin& origin);

}  // namespace ruvik
