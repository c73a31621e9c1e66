// Levels made in code: the demo level the README opens, and large levels
// for benchmarks. Every generation code can be generated.
#pragma once

#include "level/trlevel.h"

namespace ruvik {

struct GenerateOptions {
  int32_t code = kTR2;
  uint16_t rooms = 2;
  // Room geometry per room; the sector grid is sectorsX × sectorsZ.
  uint16_t vertices = 16;
  uint16_t rectangles = 8;
  uint16_t triangles = 4;
  uint16_t sectorsX = 4, sectorsZ = 4;
  uint16_t statics = 1;
  uint16_t lights = 1;
  int32_t items = 4;
  int32_t textiles = 1;
};

// A consistent, loaded level (LoadedMarker set) of the given shape.
Ttrlevel GenerateLevel(const GenerateOptions& options);

}  // namespace ruvik
