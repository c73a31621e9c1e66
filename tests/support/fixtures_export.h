// A small level of any generation with what an export shows: two rooms of
// textured faces (one face naming an object texture the level lacks), room 1
// the alternate of room 0, a static mesh, items of a two-mesh moveable
// (turned and not), a sprite item and an item whose object has no model.
// Built in memory on the generated level; the meshes are laid out word by
// word as the level files hold them.
#pragma once

#include <cstdint>

#include "level/trlevel.h"

namespace exportfixture {

constexpr int kMoveableId = 10;  // the two-mesh moveable
constexpr int kSpriteId = 50;    // a sprite sequence, no moveable
constexpr int kMissingId = 99;   // neither
constexpr int kStaticId = 0;     // the static mesh definition

// Items: 0 the moveable turned by 0x4000 (90 degrees) in room 0, 1 the
// moveable in room 1, 2 the missing object and 3 the sprite in room 0.
constexpr int kItems = 4;
constexpr uint16_t kTurnedAngle = 0x4000;
// Where item 0 stands (level units).
constexpr int32_t kItemX = 1536, kItemY = -256, kItemZ = 1536;
// The static of room 0 is turned by half a turn.
constexpr uint16_t kStaticAngle = 0x8000;

// Room vertex i has its own shade and colour in every form; the static of
// room 0 and every item have these intensities.
constexpr uint16_t kStaticIntensity = 0x1A6B;
constexpr uint16_t kItemIntensity = 0x1400;

// Mesh 0: a square of this side on the mesh's floor; mesh 1, a triangle,
// stands kChildLift units above it (a mesh tree offset of −kChildLift in y).
constexpr int16_t kSquareSide = 256;
constexpr int32_t kChildLift = 512;

// Room 0's last rectangle names object texture kMissingTexture.
constexpr uint16_t kMissingTexture = 0x0FFF;

ruvik::Ttrlevel MakeExportLevel(int code);

}  // namespace exportfixture
