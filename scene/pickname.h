// The 8-byte tag every emitted vertex carries: kind in byte 0, a 16-bit
// index in bytes 1 and 2 (little-endian), five zero bytes.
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
  kPickSector = 8,         // index: 1-based sector number in the room (a filter overlay)
  kPickMarker = 9,         // a camera or sink marker: selects nothing
};

using PickTag = std::array<uint8_t, 8>;

struct PickName {
  uint8_t kind = kPickNothing;
  uint16_t index = 0;

  PickTag Tag() const {
    return PickTag{kind, uint8_t(index & 0xFF), uint8_t(index >> 8), 0, 0, 0, 0, 0};
  }
  static PickName FromTag(const PickTag& t) { return PickName{t[0], uint16_t(t[1] | (t[2] << 8))}; }
  bool operator==(const PickName&) const = default;
};

}  // namespace ruvik
