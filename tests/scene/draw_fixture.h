// Small in-memory levels for the pictures the view draws: pages filled
// texel by texel, flat rooms of quads, object textures over page rectangles.
#pragma once

#include <cstdint>
#include <functional>

#include "tests/scene/scene_fixture.h"

namespace drawtest {

using ruvik::Ttrlevel;

// Texel colours of a 16-bit page word (1-5-5-5, top bit opaque).
constexpr uint16_t kSeeThrough = 0x0000;
constexpr uint16_t kRed = 0xFC00, kGreen = 0x83E0, kBlue = 0x801F, kYellow = 0xFFE0,
                   kWhite = 0xFFFF;

// A level of generation `version` (second game or later: 16-bit pages;
// fourth and fifth: 32-bit pages as well) with `pages` pages whose 16-bit
// texel (page, x, y) is texel(page, x, y).
inline void SetPages(Ttrlevel& level, int version, int pages,
                     const std::function<uint16_t(int, int, int)>& texel) {
  level.LevelVersion = version;
  level.numTextiles = pages;
  level.textiles8.assign(size_t(pages) * 65536, 1);
  level.textiles16.assign(size_t(pages) * 131072, 0);
  level.textiles32.clear();
  for (int p = 0; p < pages; ++p)
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const uint16_t w = texel(p, x, y);
        const size_t at = (size_t(p) * 65536 + size_t(y) * 256 + size_t(x)) * 2;
        level.textiles16[at] = uint8_t(w & 0xFF);
        level.textiles16[at + 1] = uint8_t(w >> 8);
      }
}

// An object texture over pixels x0..x1, y0..y1 of `page` (inclusive), every
// corner with coordinate byte `fraction` on both axes (1 and 255 as the
// original tools write them when fraction is 0).
inline int AddRectTexture(Ttrlevel& level, int page, int x0, int y0, int x1, int y1,
                          int fraction = 0, uint16_t attribute = 0) {
  auto c = [fraction](bool high) { return uint8_t(fraction ? fraction : (high ? 255 : 1)); };
  const uint8_t corners[16] = {c(false), uint8_t(x0), c(false), uint8_t(y0), c(true), uint8_t(x1),
                               c(false), uint8_t(y0), c(true),  uint8_t(x1), c(true), uint8_t(y1),
                               c(false), uint8_t(x0), c(true),  uint8_t(y1)};
  scenetest::AddObjectTexture(level, uint16_t(page), corners);
  level.objectTextures.back().attribute = attribute;
  return level.numObjectTextures - 1;
}

// A room of n x n sectors with no faces yet, floor at level y 0.
inline ruvik::troom& AddEmptyRoom(Ttrlevel& level, int n, int nz = 0) {
  ruvik::troom r;
  r.yTop = -2048;
  r.yBottom = 0;
  r.SetSectorCount(uint16_t(nz ? nz : n), uint16_t(n));
  for (ruvik::Sector& s : r.sectors) s = ruvik::Sector{0, 0, 255, 0, 255, 0};
  level.rooms.push_back(std::move(r));
  level.numRooms = uint16_t(level.rooms.size());
  return level.rooms.back();
}

// A horizontal quad over the whole n x n room at level height y, seen from
// above, with texture word `texture`; its vertices take the 13-bit
// `lighting` and the 15-bit `colour` (neutral by default).
inline void AddFloor(ruvik::troom& r, int16_t y, uint16_t texture, int16_t lighting = 0,
                     uint16_t colour = 0x4210) {
  const uint16_t first = r.numVertices;
  const int16_t ex = int16_t(r.numXSectors * 1024), ez = int16_t(r.numZSectors * 1024);
  r.SetVertexCount(uint16_t(first + 4));
  const int16_t xs[4] = {0, ex, ex, 0}, zs[4] = {0, 0, ez, ez};
  for (int k = 0; k < 4; ++k) {
    r.vertices8[first + k] = {xs[k], y, zs[k], lighting};
    r.vertices12[first + k] = {xs[k], y, zs[k], lighting, 0, int16_t(colour)};
  }
  r.SetRectangleCount(uint16_t(r.numRectangles + 1));
  r.rectangles10.back() = {{uint16_t(first + 3), uint16_t(first + 2), uint16_t(first + 1), first},
                           texture};
  std::memcpy(&r.rectangles12.back(), &r.rectangles10.back(), 10);
}

}  // namespace drawtest
