// Drawing a room's faces into the vertex layer, the room frame that places
// everything else of the scene, and object texture coordinates.
#pragma once

#include <array>
#include <cstdint>

#include "level/trlevel.h"
#include "render/vertexlayer.h"
#include "scene/view_options.h"

namespace ruvik {

// Texture ids of the two helper images.
constexpr int32_t kTexturedRoomTexture = 8888;  // "texture1.jpg": textured room, flat faces
constexpr int32_t kWireframeTexture = 8889;     // "colored.bmp": the wireframe batches

// Scene units are sectors (1024 level units). The frame of the room drawn
// last: where statics and items go, and the box the camera centres on.
struct RoomFrame {
  double offsetX = 0, offsetY = 0, offsetZ = 0;
  double boxMinX = 0, boxMaxX = 0, boxMinY = 0, boxMaxY = 0, boxMinZ = 0, boxMaxZ = 0;
};

RoomFrame ComputeRoomFrame(const troom& room);

// True when object texture t has three corners; false for an index out of range.
bool IsTriangleTexture(const Ttrlevel& level, int t);

struct TextureBounds {
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
};
// Pixel bounds over corners 0-2, and corner 3 unless the texture is a triangle.
TextureBounds GetTextureBounds(const Ttrlevel& level, int t);

// u, v of corners 0..3 of object texture t (all zero for an index out of range).
std::array<float, 8> GetTextureUV(const Ttrlevel& level, int t);

// Object texture t, or null when t is beyond the level's object textures.
const ObjectTexture* ObjectTextureAt(const Ttrlevel& level, int t);

// What a face's texture word draws: the page and the u, v of its corners.
struct FaceTexture {
  int32_t page = 0;
  std::array<float, 8> uv{};
};
// The low 12 bits of the word name the object texture; false when it is out
// of range (the face is not drawn).
bool GetFaceTexture(const Ttrlevel& level, uint16_t word, FaceTexture& out);

// Faces emitted by DrawRoom.
struct RoomDrawCounts {
  int rectangles = 0, triangles = 0, skipped = 0;
};

// Emits the faces of room r (nothing for a room out of range) and returns the
// room's frame in `frame`. Faces that name a vertex or an object texture
// beyond their arrays are skipped.
RoomDrawCounts DrawRoom(TxGL& gl, const Ttrlevel& level, int r, const ViewOptions& options,
                        RoomFrame& frame);

}  // namespace ruvik
