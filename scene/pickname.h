// The 8-byte tag every emitted vertex carries: kind in byte 0, a 16-bit
// index in bytes 1 and 2 (little-endian). A view of several rooms puts the
// room in bytes 3 and 4 and 1 in byte 5; one room alone leaves them zero.
#pragma once

#include <array>
#include <cstdint>

namespace ruvik {

enum PickKind : uint8_t {
  kPickNothing = 0,
  kPickRoomRectangle = 1,  // index: 1-based rectangle number in the room
  kPickRoomTriangle = 2,   // index: 1-based triangle number in the room
  kPickItem = 3,           // index: combined item index
  kPickStatic = 5,         // index: 1-based static number in the room
  kPickPortal = 6,         // index: the room the portal leads to
  kPickSector = 8,         // index: 1-based sector number in the room (a filter overlay)
  kPickMarker = 9,         // a camera or sink marker: selects nothing
};

using PickTag = std::array<uint8_t, 8>;

struct PickName {
  uint8_t kind = kPickNothing;
  uint16_t index = 0;
  int room = -1;  // -1: the selected room

  PickTag Tag() const {
    const bool hasRoom = room >= 0 && room <= 0xFFFF;
    return PickTag{kind,
                   uint8_t(index & 0xFF),
                   uint8_t(index >> 8),
                   uint8_t(hasRoom ? room & 0xFF : 0),
                   uint8_t(hasRoom ? room >> 8 : 0),
                   uint8_t(hasRoom ? 1 : 0),
                   0,
                   0};
  }
  static PickName FromTag(const PickTag& t) {
    return PickName{t[0], uint16_t(t[1] | (t[2] << 8)), t[5] == 1 ? int(t[3] | (t[4] << 8)) : -1};
  }
  bool operator==(const PickName&) const = default;
};

}  // namespace ruvik
