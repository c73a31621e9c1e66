/*
 * Picks the rooms the view draws and maps level coordinates to scene coordinates.
 * RoomsWithinPortals walks the portals breadth-first, while AlternateRooms, FlipGroups and
 * ShownRoom resolve flipped rooms. RoomsToDraw combines the chosen range with the flip state and
 * drops duplicates. ToScene and FromScene convert around a SceneOrigin, which RoomOrigin or
 * LevelOrigin supplies; RoomsBox gives the level-unit bounds of a set of rooms.
 */
#include "scene/level_range.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

#include "scene/room.h"

namespace ruvik {

namespace {
bool HasRoom(const Ttrlevel& level, int r) {
  return r >= 0 && r < level.numRooms && size_t(r) < level.rooms.size();
}
}  // namespace

// Returns the rooms ordered by portal distance, starting with `room`; a depth of 0 gives only that
// room. A distance of -1 marks a room not yet reached, so each room is listed once. The portal
// count is capped by the loaded list.
std::vector<int> RoomsWithinPortals(const Ttrlevel& level, int room, int depth) {
  std::vector<int> out;
  if (!HasRoom(level, room)) return out;
  std::vector<int> distance(size_t(level.numRooms), -1);
  std::deque<int> queue{room};
  distance[size_t(room)] = 0;
  while (!queue.empty()) {
    const int r = queue.front();
    queue.pop_front();
    out.push_back(r);
    // Rooms at the depth limit are listed, but their portals are not followed.
    if (distance[size_t(r)] >= depth) continue;
    const troom& t = level.rooms[size_t(r)];
    const size_t portals = std::min<size_t>(t.numPortals, t.portals.size());
    for (size_t p = 0; p < portals; ++p) {
      const int next = t.portals[p].adjoiningRoom;
      if (!HasRoom(level, next) || distance[size_t(next)] >= 0) continue;
      distance[size_t(next)] = distance[size_t(r)] + 1;
      queue.push_back(next);
    }
  }
  return out;
}

// Marks each room that some other room names as its alternate; a room naming itself is ignored.
std::vector<bool> AlternateRooms(const Ttrlevel& level) {
  std::vector<bool> out(size_t(std::max<int>(level.numRooms, 0)), false);
  for (int r = 0; r < level.numRooms && size_t(r) < level.rooms.size(); ++r) {
    const int a = level.rooms[size_t(r)].alternateRoom;
    if (a != r && HasRoom(level, a)) out[size_t(a)] = true;
  }
  return out;
}

std::vector<int> FlipGroups(const Ttrlevel& level) {
  std::set<int> groups;
  // Levels before TR4 have no flip groups, so the list is empty.
  if (level.LevelVersion < kTR4) return {};
  for (int r = 0; r < level.numRooms && size_t(r) < level.rooms.size(); ++r) {
    const troom& t = level.rooms[size_t(r)];
    if (HasRoom(level, t.alternateRoom)) groups.insert(t.alternateGroup);
  }
  return {groups.begin(), groups.end()};
}

// Returns the alternate only when the view is flipped, the alternate exists and, from TR4 on, the
// room's group matches flipGroup or all groups are chosen.
int ShownRoom(const Ttrlevel& level, int room, bool flipped, int flipGroup) {
  if (!flipped || !HasRoom(level, room)) return room;
  const troom& t = level.rooms[size_t(room)];
  if (!HasRoom(level, t.alternateRoom)) return room;
  if (level.LevelVersion >= kTR4 && flipGroup != kAllFlipGroups && t.alternateGroup != flipGroup)
    return room;
  return t.alternateRoom;
}

std::vector<int> RoomsToDraw(const Ttrlevel& level, int selected, const RangeOptions& o) {
  std::vector<int> range;
  switch (o.range) {
    case ViewRange::SelectedRoom:
      if (HasRoom(level, selected)) return {ShownRoom(level, selected, o.flipped, o.flipGroup)};
      return {};
    case ViewRange::Neighbours:
      range = RoomsWithinPortals(level, selected,
                                 std::clamp(o.depth, kMinNeighbourDepth, kMaxNeighbourDepth));
      break;
    case ViewRange::WholeLevel:
      for (int r = 0; r < level.numRooms && size_t(r) < level.rooms.size(); ++r) range.push_back(r);
      break;
  }
  const std::vector<bool> alternate = AlternateRooms(level);
  std::vector<int> out;
  std::vector<bool> taken(alternate.size(), false);
  for (int r : range) {
    // Alternate rooms are skipped unless selected; when flipped, their originals bring them in
    // through ShownRoom. If room 3 has alternate 7 and 7 is selected, 7 enters as itself, and
    // `taken` stops 3 from adding 7 a second time.
    if (alternate[size_t(r)] && r != selected) continue;
    const int shown =
        r == selected && alternate[size_t(r)] ? r : ShownRoom(level, r, o.flipped, o.flipGroup);
    if (taken[size_t(shown)]) continue;
    taken[size_t(shown)] = true;
    out.push_back(shown);
  }
  return out;
}

// 1024 level units become 2 scene units. z is mirrored, while y keeps pointing down; x at o.x +
// 1536 gives 3.0.
Vec3 ToScene(const SceneOrigin& o, double x, double y, double z) {
  return Vec3{float(2 * (x - o.x) / 1024), float(2 * (y - o.y) / 1024),
              float(2 * (o.z - z) / 1024)};
}

// Undoes ToScene at 512 level units per scene unit.
void FromScene(const SceneOrigin& o, Vec3 p, double& x, double& y, double& z) {
  x = o.x + p.x * 512.0;
  y = o.y + p.y * 512.0;
  z = o.z - p.z * 512.0;
}

// Scales the room frame's offsets by 1024 and negates x.
SceneOrigin RoomOrigin(const troom& room) {
  const RoomFrame f = ComputeRoomFrame(room);
  return SceneOrigin{-f.offsetX * 1024, f.offsetY * 1024, f.offsetZ * 1024};
}

// An empty list, or one with no valid rooms, returns a default LevelBox. The y values are sorted
// because yTop and yBottom are not assumed to be in order.
LevelBox RoomsBox(const Ttrlevel& level, const std::vector<int>& rooms) {
  LevelBox b;
  bool first = true;
  for (int r : rooms) {
    if (!HasRoom(level, r)) continue;
    const troom& t = level.rooms[size_t(r)];
    const double x0 = t.x, x1 = t.x + 1024.0 * t.numXSectors;
    const double z0 = t.z, z1 = t.z + 1024.0 * t.numZSectors;
    const double y0 = std::min(t.yTop, t.yBottom), y1 = std::max(t.yTop, t.yBottom);
    if (first) {
      b = LevelBox{x0, y0, z0, x1, y1, z1};
      first = false;
      continue;
    }
    b.minX = std::min(b.minX, x0), b.maxX = std::max(b.maxX, x1);
    b.minY = std::min(b.minY, y0), b.maxY = std::max(b.maxY, y1);
    b.minZ = std::min(b.minZ, z0), b.maxZ = std::max(b.maxZ, z1);
  }
  return b;
}

SceneOrigin LevelOrigin(const Ttrlevel& level) {
  std::vector<int> all;
  for (int r = 0; r < level.numRooms && size_t(r) < level.rooms.size(); ++r) all.push_back(r);
  // The box centre is rounded to a whole multiple of 1024: a centre x of 5300 gives round(5.18) *
  // 1024 = 5120.
  const LevelBox b = RoomsBox(level, all);
  // Whole sectors keep the rooms' coordinates exact in floats.
  return SceneOrigin{std::round((b.minX + b.maxX) / 2048) * 1024,
                     std::round((b.minY + b.maxY) / 2048) * 1024,
                     std::round((b.minZ + b.maxZ) / 2048) * 1024};
}

}  // namespace ruvik
