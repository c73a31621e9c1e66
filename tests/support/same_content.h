// Compares what two level models hold (everything a save writes and a load
// reads), for round-trip checks in tests and the fuzzer.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "level/trlevel.h"

namespace content {

namespace detail {

// Equal when both vectors have the same length and the same bytes; because memcmp compares whole
// objects, any padding bytes inside T are compared too.
template <typename T>
bool SameArray(const std::vector<T>& a, const std::vector<T>& b) {
  // Two empty vectors are equal without calling memcmp, since data() may then be null, and passing
  // null to memcmp is undefined even for a length of zero.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Compares the counts and scalar fields of two rooms first, then every per-form vertex, face,
// light and static array byte by byte; ambient1 and waterReverb are compared as two raw bytes
// each. The first mismatch ends the check, but the caller only learns which room differed, not
// which field.
inline bool SameRoom(const ruvik::troom& p, const ruvik::troom& q) {
  return p.x == q.x && p.z == q.z && p.yBottom == q.yBottom && p.yTop == q.yTop &&
         p.numVertices == q.numVertices && p.numRectangles == q.numRectangles &&
         p.numTriangles == q.numTriangles && p.numSprites == q.numSprites &&
         p.numPortals == q.numPortals && p.numZSectors == q.numZSectors &&
         p.numXSectors == q.numXSectors && p.numLights == q.numLights &&
         p.numStatics == q.numStatics && p.numFogBulbs == q.numFogBulbs &&
         p.alternateRoom == q.alternateRoom && p.flags == q.flags &&
         SameArray(p.vertices8, q.vertices8) && SameArray(p.vertices12, q.vertices12) &&
         SameArray(p.vertices28, q.vertices28) && SameArray(p.rectangles10, q.rectangles10) &&
         SameArray(p.rectangles12, q.rectangles12) && SameArray(p.triangles8, q.triangles8) &&
         SameArray(p.triangles10, q.triangles10) && SameArray(p.sprites, q.sprites) &&
         SameArray(p.portals, q.portals) && SameArray(p.sectors, q.sectors) &&
         SameArray(p.lights18, q.lights18) && SameArray(p.lights24, q.lights24) &&
         SameArray(p.lights46, q.lights46) && SameArray(p.lights88, q.lights88) &&
         SameArray(p.statics18, q.statics18) && SameArray(p.statics20, q.statics20) &&
         SameArray(p.fogBulbs, q.fogBulbs) && SameArray(p.layers, q.layers) &&
         std::memcmp(p.ambient1, q.ambient1, 2) == 0 && p.ambient2 == q.ambient2 &&
         p.lightMode == q.lightMode && std::memcmp(p.waterReverb, q.waterReverb, 2) == 0 &&
         p.alternateGroup == q.alternateGroup && p.roomY == q.roomY &&
         p.roomColour == q.roomColour && p.roomYTop == q.roomYTop &&
         p.roomYBottom == q.roomYBottom && p.numLayers == q.numLayers;
}

}  // namespace detail

// "" when `a` and `b` hold the same level, else the first part that differs.
inline std::string Difference(const ruvik::Ttrlevel& a, const ruvik::Ttrlevel& b) {
  using detail::SameArray;
#define RUVIK_SAME(expr) \
  if (!(expr)) return #expr
  // The checks run in a fixed order, and only the first failing one is reported, so a level that
  // differs in several parts names only the earliest.
  RUVIK_SAME(a.LevelVersion == b.LevelVersion);
  // Both numRooms and the vector sizes must match before the loop, so b.rooms[k] stays in range
  // for every k of a.
  RUVIK_SAME(a.numRooms == b.numRooms && a.rooms.size() == b.rooms.size());
  for (size_t k = 0; k < a.rooms.size(); ++k) {
    // This names the index only, e.g. "room 1" when the second rooms differ.
    if (!detail::SameRoom(a.rooms[k], b.rooms[k])) return "room " + std::to_string(k);
  }
  RUVIK_SAME(a.numTextiles == b.numTextiles && a.textile8Size == b.textile8Size);
  RUVIK_SAME(a.textiles8 == b.textiles8 && a.textiles16 == b.textiles16);
  RUVIK_SAME(a.textiles32 == b.textiles32 && a.texturesMisc == b.texturesMisc);
  // sizeof on the array member covers every element of the fixed array, not a pointer's size; the
  // same holds for the light map, palettes and markers below.
  RUVIK_SAME(std::memcmp(a.textileCounts, b.textileCounts, sizeof a.textileCounts) == 0);
  RUVIK_SAME(SameArray(a.floorData, b.floorData) && a.numFloorData == b.numFloorData);
  RUVIK_SAME(SameArray(a.meshData, b.meshData) && SameArray(a.meshPointers, b.meshPointers));
  RUVIK_SAME(SameArray(a.animations, b.animations) && SameArray(a.stateChanges, b.stateChanges));
  RUVIK_SAME(SameArray(a.animDispatches, b.animDispatches));
  RUVIK_SAME(SameArray(a.animCommands, b.animCommands) && SameArray(a.meshTrees, b.meshTrees));
  RUVIK_SAME(SameArray(a.frames, b.frames) && SameArray(a.moveables, b.moveables));
  RUVIK_SAME(SameArray(a.staticMeshes, b.staticMeshes));
  RUVIK_SAME(SameArray(a.objectTextures, b.objectTextures));
  RUVIK_SAME(SameArray(a.spriteTextures, b.spriteTextures));
  RUVIK_SAME(SameArray(a.spriteSequences, b.spriteSequences));
  RUVIK_SAME(SameArray(a.cameras, b.cameras) && SameArray(a.flybyCameras, b.flybyCameras));
  RUVIK_SAME(SameArray(a.soundSources, b.soundSources));
  RUVIK_SAME(SameArray(a.boxes1, b.boxes1) && SameArray(a.boxes2, b.boxes2));
  RUVIK_SAME(SameArray(a.overlaps, b.overlaps) && a.zones == b.zones);
  RUVIK_SAME(SameArray(a.animatedTextures, b.animatedTextures));
  RUVIK_SAME(SameArray(a.items1, b.items1) && SameArray(a.items2, b.items2));
  RUVIK_SAME(SameArray(a.cinematicFrames, b.cinematicFrames));
  RUVIK_SAME(SameArray(a.aiObjects, b.aiObjects) && a.demoData == b.demoData);
  RUVIK_SAME(a.SoundMap == b.SoundMap && SameArray(a.soundDetails, b.soundDetails));
  RUVIK_SAME(a.sampleIndices == b.sampleIndices && a.numSampleIndices == b.numSampleIndices);
  // SampleData and sampleIndices use the containers' own ==, while the arrays of records around
  // them go through SameArray's byte comparison.
  RUVIK_SAME(a.SampleData == b.SampleData && a.numSamples == b.numSamples);
  RUVIK_SAME(std::memcmp(a.LightMap, b.LightMap, sizeof a.LightMap) == 0);
  RUVIK_SAME(std::memcmp(a.Palette, b.Palette, sizeof a.Palette) == 0);
  RUVIK_SAME(std::memcmp(a.Palette16, b.Palette16, sizeof a.Palette16) == 0);
  RUVIK_SAME(std::memcmp(a.texMarker, b.texMarker, sizeof a.texMarker) == 0);
  RUVIK_SAME(std::memcmp(a.sprMarker, b.sprMarker, sizeof a.sprMarker) == 0);
  RUVIK_SAME(std::memcmp(a.trcHeader, b.trcHeader, sizeof a.trcHeader) == 0);
  RUVIK_SAME(a.levelDataTail == b.levelDataTail && a.trcPadding == b.trcPadding);
#undef RUVIK_SAME
  // An empty string means no checked part differs; callers test for "" rather than a flag.
  return "";
}

}  // namespace content
