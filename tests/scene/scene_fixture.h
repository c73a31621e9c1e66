// Small in-memory levels and sessions for the scene tests, and a writer of
// mesh data laid out word by word as the level files hold it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "inspector/session.h"
#include "level/trlevel.h"

namespace scenetest {

using ruvik::Session;
using ruvik::Ttrlevel;

// Appends little-endian words.
struct Words {
  std::vector<uint16_t> w;
  Words& operator<<(int v) {
    w.push_back(uint16_t(v));
    return *this;
  }
  Words& Long(int32_t v) {
    w.push_back(uint16_t(uint32_t(v) & 0xFFFF));
    w.push_back(uint16_t(uint32_t(v) >> 16));
    return *this;
  }
  size_t Bytes() const { return w.size() * 2; }
};

// One room of numX x numZ sectors at (x, z), yTop..yBottom, with a square
// floor rectangle over the first sector and a triangle on it.
inline void AddRoom(Ttrlevel& level, int numX, int numZ, int32_t x = 0, int32_t z = 0,
                    int32_t yTop = -1024, int32_t yBottom = 0) {
  ruvik::troom r;
  r.x = x, r.z = z, r.yTop = yTop, r.yBottom = yBottom;
  r.SetSectorCount(uint16_t(numZ), uint16_t(numX));
  for (ruvik::Sector& s : r.sectors) s = ruvik::Sector{0, 0, 255, 0, 255, 0};
  r.SetVertexCount(4);
  r.vertices8[0] = {0, 0, 0, 0};
  r.vertices8[1] = {1024, 0, 0, 0};
  r.vertices8[2] = {1024, 0, 1024, 0};
  r.vertices8[3] = {0, 0, 1024, 0};
  r.SetRectangleCount(1);
  r.rectangles10[0] = {{0, 1, 2, 3}, 0};
  r.SetTriangleCount(1);
  r.triangles8[0] = {{0, 1, 2}, 1};
  level.rooms.push_back(std::move(r));
  level.numRooms = uint16_t(level.rooms.size());
}

inline void AddObjectTexture(Ttrlevel& level, uint16_t textile, const uint8_t (&corners)[16]) {
  ruvik::ObjectTexture o{};
  o.textile = textile;
  std::memcpy(o.corners, corners, 16);
  level.objectTextures.push_back(o);
  level.numObjectTextures = int32_t(level.objectTextures.size());
}

// Makes the session open on its level: room list, item lists of rooms.
inline void OpenSession(Session& s) {
  s.roomList.clear();
  for (int n = 0; n < s.level.numRooms; ++n) s.roomList.push_back("Room #" + std::to_string(n));
  s.roomItemLists.assign(s.level.numRooms, ruvik::titems_rec{});
  s.level.LoadedMarker = true;
  s.selectedRoom = s.level.numRooms > 0 ? 0 : -1;
}

}  // namespace scenetest
