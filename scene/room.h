// Drawing a room's faces into the vertex layer, the room frame that places
// everything else of the scene, and object texture coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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

// One texture coordinate of a first- to third-game corner from its pixel
// byte and coordinate byte (0 read as 1): 1 and 255 nudge one pixel inwards
// in 8 bits over 255 ((pixel + fraction) mod 256) / 255; any other value is
// the sub-pixel fraction, (pixel + fraction / 256) / 256.
float SubPixelCoordinate(int pixel, int fraction);

// u, v of corners 0..3 of object texture t (all zero for an index out of range).
std::array<float, 8> GetTextureUV(const Ttrlevel& level, int t);

// Object texture t, or null when t is beyond the level's object textures.
const ObjectTexture* ObjectTextureAt(const Ttrlevel& level, int t);

// What a face's texture word draws: the page and the u, v of its corners,
// and whether the object texture is drawn blended (its attribute word, the
// blend mode: 2 and above add the texture to what is behind).
struct FaceTexture {
  int32_t page = 0;
  std::array<float, 8> uv{};
  bool blended = false;
};
// The low 12 bits of the word name the object texture; false when it is out
// of range.
bool GetFaceTexture(const Ttrlevel& level, uint16_t word, FaceTexture& out);
// GetFaceTexture, or for a texture the file does not hold an untextured face
// (kUntexturedId) in kNoTextureGrey; false in that case.
bool GetFaceTextureOrGrey(const Ttrlevel& level, uint16_t word, FaceTexture& out);
// GetFaceTexture of every object texture the level holds, by index: looked
// up once per level instead of once per face.
std::vector<FaceTexture> FaceTextures(const Ttrlevel& level);
constexpr uint8_t kNoTextureGrey = 128;

// The batch of blended faces, drawn after the others.
constexpr uint16_t kBlendedBatch = 3;
// The batch a face goes to: blended faces of the solid batch 0 go to
// kBlendedBatch; wireframe batches keep theirs.
inline uint16_t FaceBatch(uint16_t batch, bool blended) {
  return blended && batch == 0 ? kBlendedBatch : batch;
}

// Room-relative position of vertex i in level units, in 32 bits: x and z of
// the 16-bit forms are unsigned (rooms longer than 32 sectors), the fifth
// game's layer vertices keep their 32-bit floats. The caller checks i.
struct RoomPoint {
  double x = 0, y = 0, z = 0;
};
RoomPoint RoomVertexPosition(const troom& room, size_t i, int32_t version);

// Faces emitted by DrawRoom.
struct RoomDrawCounts {
  int rectangles = 0, triangles = 0, skipped = 0;
  int untextured = 0;  // drawn grey: their object texture is not in the file
};

// Emits the faces of room r (nothing for a room out of range) and returns the
// room's frame in `frame`. Faces that name a vertex beyond the room's are
// skipped; faces whose object texture the file does not hold are drawn
// untextured in grey. With options.lighting the vertices carry the room's
// vertex colours (RoomVertexColour), else white.
// `faceTextures` (FaceTextures of this level) saves the lookups.
RoomDrawCounts DrawRoom(TxGL& gl, const Ttrlevel& level, int r, const ViewOptions& options,
                        RoomFrame& frame, const std::vector<FaceTexture>* faceTextures = nullptr);

}  // namespace ruvik
