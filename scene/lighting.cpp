/*
 * Turns the lighting values stored in a level into LightColour multipliers for room vertices,
 * static meshes and items. Small converters handle 13-bit intensities, 15-bit colour words and
 * 32-bit BGRA colours, and the per-object functions choose among them according to the level
 * version.
 */
#include "scene/lighting.h"

#include <algorithm>

namespace ruvik {

uint8_t ShadeOf13BitIntensity(int32_t value) {
  if (value < 0 || value > 8191) return 255;
  // 4096 gives 4096 * 255 / 4096 = 255; 0 gives 510, which clamps to 255; 8191 gives 0.
  return uint8_t(std::min<int32_t>(255, (8192 - value) * 255 / 4096));
}

namespace {
// 31 gives 510 / 31 * 31 = 510, clamped to 255; 15 gives 7650 / 31 = 246.
uint8_t Doubled5(unsigned c) { return uint8_t(std::min(255u, c * 510u / 31u)); }
// 100 gives 200; 128 gives 256, clamped to 255.
uint8_t Doubled8(unsigned c) { return uint8_t(std::min(255u, c * 2u)); }
}  // namespace

LightColour ColourOf15BitWord(uint16_t w) {
  return LightColour{Doubled5((w >> 10) & 0x1F), Doubled5((w >> 5) & 0x1F), Doubled5(w & 0x1F)};
}

LightColour ColourOf32BitBgra(const uint8_t (&bgra)[4]) {
  // Bytes are read in reverse, since the stored order is blue, green, red.
  return LightColour{Doubled8(bgra[2]), Doubled8(bgra[1]), Doubled8(bgra[0])};
}

LightColour Darken(LightColour c, uint8_t shade) {
  // Rounds to nearest: 255 at shade 128 gives (32640 + 127) / 255 = 128.
  auto scale = [shade](uint8_t v) { return uint8_t((unsigned(v) * shade + 127) / 255); };
  return LightColour{scale(c.r), scale(c.g), scale(c.b)};
}

namespace {
LightColour Grey(uint8_t v) { return LightColour{v, v, v}; }
}  // namespace

LightColour RoomVertexColour(const troom& room, size_t i, int32_t version) {
  if (version <= kTR1Addon) {
    if (i >= Held(room.numVertices, room.vertices8)) return {};
    return Grey(ShadeOf13BitIntensity(room.vertices8[i].lighting));
  }
  // The 32-bit colour is used only when the room has layers; otherwise this falls through to the
  // 12-byte vertex.
  if (version == kTRC && i < Held(room.numVertices, room.vertices28) && room.numLayers > 0)
    return ColourOf32BitBgra(room.vertices28[i].colour);
  if (i >= Held(room.numVertices, room.vertices12)) return {};
  const RoomVertex12& v = room.vertices12[i];
  if (version <= kTR2Trg) return Grey(ShadeOf13BitIntensity(v.lighting1));
  const LightColour colour = ColourOf15BitWord(uint16_t(v.lighting2));
  if (version == kTR3) return Darken(colour, ShadeOf13BitIntensity(v.lighting1));
  return colour;
}

LightColour StaticMeshColour(const troom& room, size_t i, int32_t version) {
  if (version <= kTR1Addon) {
    if (i >= Held(room.numStatics, room.statics18)) return {};
    // The 16-bit field is read as signed, so a stored 0xFFFF becomes -1, which is out of range and
    // gives white.
    return Grey(ShadeOf13BitIntensity(int16_t(room.statics18[i].intensity)));
  }
  if (i >= Held(room.numStatics, room.statics20)) return {};
  const uint16_t intensity = room.statics20[i].intensity1;
  if (version <= kTR2Trg) return Grey(ShadeOf13BitIntensity(int16_t(intensity)));
  return ColourOf15BitWord(intensity);
}

LightColour ItemColour(const Ttrlevel& level, size_t i) {
  const int32_t version = level.LevelVersion;
  // Versions from kTR4 on return white for every index.
  if (version >= kTR4) return {};
  int32_t intensity = -1;
  int32_t room = -1;
  if (version <= kTR1Addon) {
    if (i >= Held(level.numItems, level.items1)) return {};
    const Item1& item = level.items1[i];
    // The intensity is assembled little-endian from two bytes and sign-extended, so 0xFFFF reads
    // as -1.
    intensity = int16_t(item.intensity[0] | item.intensity[1] << 8);
    room = item.room;
  } else {
    if (i >= Held(level.numItems, level.items2)) return {};
    const Item2& item = level.items2[i];
    intensity = int16_t(item.intensity1[0] | item.intensity1[1] << 8);
    room = item.room;
  }
  if (intensity >= 0 && intensity <= 8191) return Grey(ShadeOf13BitIntensity(intensity));
  // Out of the 0..8191 range, the room's ambient intensity is used instead, provided the room
  // index passes both bounds.
  if (room < 0 || room >= level.numRooms || size_t(room) >= level.rooms.size()) return {};
  const troom& r = level.rooms[size_t(room)];
  return Grey(ShadeOf13BitIntensity(int16_t(r.ambient1[0] | r.ambient1[1] << 8)));
}

}  // namespace ruvik
