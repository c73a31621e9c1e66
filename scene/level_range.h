// Which rooms a view of several rooms draws: the range around the selected
// room through the portal graph, the alternate rooms of a flipmap, and the
// frame all rooms share (scene units placed from level units).
#pragma once

#include <vector>

#include "level/trlevel.h"
#include "render/math3d.h"

namespace ruvik {

enum class ViewRange { SelectedRoom = 0, Neighbours = 1, WholeLevel = 2 };

constexpr int kMinNeighbourDepth = 1, kMaxNeighbourDepth = 3;
// Flip every group (and the only choice of the first three games).
constexpr int kAllFlipGroups = -1;

struct RangeOptions {
  ViewRange range = ViewRange::SelectedRoom;
  int depth = 1;                   // portals crossed in Neighbours, 1 to 3
  bool flipped = false;            // alternate rooms shown instead of their originals
  int flipGroup = kAllFlipGroups;  // fourth and fifth games: the group flipped
  bool outlinePortals = false;     // portals drawn as yellow outlines (and picked)
  bool operator==(const RangeOptions&) const = default;
};

// Rooms reachable from `room` through at most `depth` portals, `room` first,
// then by distance; portals to rooms the level does not have are ignored.
std::vector<int> RoomsWithinPortals(const Ttrlevel& level, int room, int depth);

// For each room: true when another room names it as its alternate.
std::vector<bool> AlternateRooms(const Ttrlevel& level);

// The alternate groups that have rooms with an alternate (fourth and fifth
// games), ascending; empty for the first three games.
std::vector<int> FlipGroups(const Ttrlevel& level);

// The room drawn for `room`: its alternate when flipped and it has one (in
// the chosen group, for the fourth and fifth games), else itself.
int ShownRoom(const Ttrlevel& level, int room, bool flipped, int flipGroup);

// The rooms a view draws, each once, in drawing order. Selected Room: the
// selected room's ShownRoom. Neighbours and Whole Level: the rooms of the range, without
// the alternates of other rooms (the selected room is kept even when it is
// one), each replaced by ShownRoom.
std::vector<int> RoomsToDraw(const Ttrlevel& level, int selected, const RangeOptions& options);

// Where scene coordinates start, in level units: a point (X, Y, Z) of the
// level is at 2 * ((X - x), (Y - y), (z - Z)) / 1024 in the scene (the scene
// is scaled by 2 and its z runs against the level's).
struct SceneOrigin {
  double x = 0, y = 0, z = 0;
};
Vec3 ToScene(const SceneOrigin& origin, double x, double y, double z);
// Level units of a scene point.
void FromScene(const SceneOrigin& origin, Vec3 p, double& x, double& y, double& z);

// The origin of the frame a room is drawn in alone (its centre in x and z,
// the middle of its height in y).
SceneOrigin RoomOrigin(const troom& room);
// The centre of the box of every room: the frame of a view of several rooms.
SceneOrigin LevelOrigin(const Ttrlevel& level);

// The box of the level's rooms in level units.
struct LevelBox {
  double minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
};
LevelBox RoomsBox(const Ttrlevel& level, const std::vector<int>& rooms);

}  // namespace ruvik
