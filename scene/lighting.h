// Vertex colours the games light their rooms, static meshes and items with,
// read from the level file (plain functions, no Qt). Every colour is what
// the texture is multiplied by: 255 leaves a texel as it is.
//
// The games' neutral light is half of the stored range: a 13-bit intensity
// of 4096 (0 brightest, 8191 darkest) and a 15-bit or 32-bit colour channel
// of one half leave texels unchanged; brighter values saturate at 255.
#pragma once

#include <cstddef>
#include <cstdint>

#include "level/trlevel.h"

namespace ruvik {

struct LightColour {
  uint8_t r = 255, g = 255, b = 255;
  bool operator==(const LightColour&) const = default;
};

// A 13-bit intensity (0 bright .. 8191 dark) as a grey level:
// min(255, (8192 - value) * 255 / 4096). Values outside 0..8191 (the -1 of
// "not stored") give 255.
uint8_t ShadeOf13BitIntensity(int32_t value);
// A 15-bit colour word (red bits 10-14, green 5-9, blue 0-4), doubled:
// each channel min(255, c * 510 / 31).
LightColour ColourOf15BitWord(uint16_t word);
// A 32-bit colour (bytes blue, green, red, alpha as stored), doubled.
LightColour ColourOf32BitBgra(const uint8_t (&bgra)[4]);
// `colour` darkened by a grey level (255 keeps it).
LightColour Darken(LightColour colour, uint8_t shade);

// Colour of vertex i of `room` in a level of generation `version`:
//   first game and add-ons: the 13-bit lighting of the 8-byte vertex;
//   second game: the first 13-bit lighting word of the 12-byte vertex;
//   third game: its 15-bit colour (the second lighting word) darkened by its
//     shade (the first word, when it is a 13-bit intensity);
//   fourth game: the 15-bit colour word;
//   fifth game: the 32-bit colour of the layer vertex (the 15-bit word when
//     the room has no layer vertices).
// White for an index beyond the room's vertices.
LightColour RoomVertexColour(const troom& room, size_t i, int32_t version);

// Colour of static mesh i of `room`: the 13-bit intensity for the first two
// games (18-byte and 20-byte forms), the 15-bit colour of the first
// intensity word for the third to fifth games. White for an index out of range.
LightColour StaticMeshColour(const troom& room, size_t i, int32_t version);

// Colour of item i of `level` (not AI objects): for the first three games
// its 13-bit intensity, or where it stores none (-1) the ambient intensity
// of its room; the fourth and fifth games light items from the room's lights
// at run time, which the view does not model, so they stay white.
LightColour ItemColour(const Ttrlevel& level, size_t i);

}  // namespace ruvik
