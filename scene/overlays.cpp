/*
 * Builds overlay geometry into batch 2 of the vertex layer: tinted quads over the sectors the
 * session's filters match, and diamond markers for cameras and flyby cameras. Each drawing
 * function saves the current batch and colour and restores them afterwards, so it can run after
 * the room and object passes without changing their state. Markers are built from level records,
 * with a look-at target taken from trigger commands when one exists.
 */
#include "scene/overlays.h"

#include <cmath>
#include <cstring>

#include "scene/pickname.h"

namespace ruvik {

int DrawSectorOverlay(TxGL& gl, const Session& session, int r, const RoomFrame& frame) {
  const Ttrlevel& level = session.level;
  // Nothing is drawn when no filter bit is set, or when the room index lies beyond either the room
  // count or the loaded room list.
  if (session.sectorFilters.mask == 0 || r < 0 || r >= level.numRooms ||
      size_t(r) >= level.rooms.size())
    return 0;
  const troom& room = level.rooms[r];
  // The loop is bounded by both the stored sectors and the grid size, so a short sector list is
  // never read past its end.
  const size_t n = std::min(room.sectors.size(), size_t(room.numXSectors) * room.numZSectors);
  const double numX = room.numXSectors, numZ = room.numZSectors;
  const uint16_t previousBatch = gl.currentBatch;
  gl.SetBatch(kOverlayBatch);
  gl.PushColor();
  int drawn = 0;
  for (size_t k = 0; k < n; ++k) {
    const uint32_t tint =
        FilterColour(MatchSector(level, session.floorData, r, k, session.sectorFilters));
    if (!tint) continue;
    // Sectors run column by column along z. With 6 sectors in z, k = 14 is column 2, row 2.
    const double column = double(k / room.numZSectors), row = double(k % room.numZSectors);
    // A wall sector has no floor: its tint lies at the room's floor.
    const int8_t floor = room.sectors[k].floor == -127 ? 0 : room.sectors[k].floor;
    // Floor heights count steps of 256 level units, and level y grows downwards. A floor of -2
    // lies at offsetY + 0.5 sectors, which is above a floor of 0.
    const double y = room.sectors[k].floor == -127 ? frame.offsetY - room.yBottom / 1024.0
                                                   : frame.offsetY - floor * 256 / 1024.0;
    const float top = float(y + 0.02);  // just above the floor
    // The 0.05 inset keeps neighbouring tints apart. In a room 10 sectors wide, column 2 spans x
    // from -2.95 to -2.05.
    const float x0 = float(column - numX / 2 + 0.05), x1 = float(column + 1 - numX / 2 - 0.05);
    const float z0 = float(numZ / 2 - row - 0.05), z1 = float(numZ / 2 - row - 1 + 0.05);
    gl.SetColor(uint8_t(tint >> 16), uint8_t(tint >> 8), uint8_t(tint));
    // k + 1 gives the 1-based sector number that kPickSector tags carry.
    gl.SetTag(PickName{kPickSector, uint16_t(k + 1)}.Tag());
    gl.Quad({x0, top, z0, 0, 0}, {x1, top, z0, 1, 0}, {x1, top, z1, 1, 1}, {x0, top, z1, 0, 1});
    ++drawn;
  }
  gl.PopColor();
  gl.SetBatch(previousBatch);
  return drawn;
}

namespace {

int32_t Word32(const uint8_t* p) {
  int32_t v;
  // memcpy reads the 32-bit field from the raw record in host byte order, with no alignment
  // requirement on p.
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

std::optional<SceneMarker> CameraMarker(const Session& session, int index) {
  const Ttrlevel& level = session.level;
  if (index < 0 || size_t(index) >= Held(level.numCameras, level.cameras)) return std::nullopt;
  const uint8_t* raw = level.cameras[size_t(index)].raw;
  SceneMarker m;
  m.x = Word32(raw);
  m.y = Word32(raw + 4);
  m.z = Word32(raw + 8);
  const RelationIndex& x = session.relations;
  // A camera that no trigger uses as a camera, but some trigger uses as a sink, gets the sink
  // colour.
  const bool sink = x.Commands(TargetKind::kCamera, index).empty() &&
                    !x.Commands(TargetKind::kSink, index).empty();
  m.colour = sink ? 0xFF8000 : 0x00FFFF;
  // The item a trigger that switches to this camera makes it look at.
  for (const CommandRef& c : x.Commands(TargetKind::kCamera, index)) {
    for (const TriggerCommand& command :
         x.Function(session.floorData, c.trigger).trigger.commands) {
      if (command.code != kCmdLookAtItem) continue;
      const int item = command.operand;
      // Levels newer than kTR1Addon take positions from items2, and older ones from items1. An
      // operand beyond either list leaves no target.
      if (item < level.numItems && size_t(item) < level.items2.size() &&
          level.LevelVersion > kTR1Addon) {
        const Item2& it = level.items2[size_t(item)];
        m.target = std::array<int, 3>{it.x, it.y, it.z};
      } else if (item < level.numItems && size_t(item) < level.items1.size()) {
        const Item1& it = level.items1[size_t(item)];
        m.target = std::array<int, 3>{it.x, it.y, it.z};
      }
      // The first look-at command naming an existing item decides the target, and the remaining
      // commands are not read.
      if (m.target) return m;
    }
  }
  return m;
}

std::optional<SceneMarker> FlybyMarker(const Session& session, int index) {
  // The flyby camera list is rebuilt from the level on every call.
  const auto flybys = ListFlybyCameras(session.level);
  if (index < 0 || size_t(index) >= flybys.size()) return std::nullopt;
  const FlybyInfo& f = flybys[size_t(index)];
  SceneMarker m;
  m.x = f.x;
  m.y = f.y;
  m.z = f.z;
  m.target = std::array<int, 3>{f.targetX, f.targetY, f.targetZ};
  m.colour = 0x00FF00;
  return m;
}

int DrawMarker(TxGL& gl, const SceneMarker& marker, const RoomFrame& frame) {
  // Level y grows downwards and z is mirrored in the scene, so both are negated before the room
  // offset is added.
  auto place = [&frame](double x, double y, double z) {
    return std::array<float, 3>{float(x / 1024.0 + frame.offsetX),
                                float(-y / 1024.0 + frame.offsetY),
                                float(-z / 1024.0 + frame.offsetZ)};
  };
  const uint16_t previousBatch = gl.currentBatch;
  gl.SetBatch(kOverlayBatch);
  gl.PushColor();
  gl.SetColorValue(marker.colour);
  gl.SetTag(PickName{kPickMarker, 0}.Tag());
  const auto c = place(marker.x, marker.y, marker.z);
  const float s = 0.15f;
  const std::array<float, 3> tips[6] = {{c[0] + s, c[1], c[2]}, {c[0] - s, c[1], c[2]},
                                        {c[0], c[1] + s, c[2]}, {c[0], c[1] - s, c[2]},
                                        {c[0], c[1], c[2] + s}, {c[0], c[1], c[2] - s}};
  auto v = [](const std::array<float, 3>& p) { return TxGL::V{p[0], p[1], p[2], 0, 0}; };
  int triangles = 0;
  // Each of the eight triangles takes one x tip, one y tip and one z tip (2 × 2 × 2), and together
  // they close the diamond.
  for (int a : {0, 1}) {
    for (int b : {2, 3}) {
      for (int d : {4, 5}) {
        gl.Triangle(v(tips[a]), v(tips[b]), v(tips[d]));
        ++triangles;
      }
    }
  }
  if (marker.target) {
    const auto t = place((*marker.target)[0], (*marker.target)[1], (*marker.target)[2]);
    // Two triangles run from the diamond's x and y tips to the target and form the wedge, making
    // 10 triangles in all.
    gl.Triangle(v(tips[0]), v(tips[1]), v(t));
    gl.Triangle(v(tips[2]), v(tips[3]), v(t));
    triangles += 2;
  }
  gl.PopColor();
  gl.SetBatch(previousBatch);
  return triangles;
}

}  // namespace ruvik
