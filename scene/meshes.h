// The level's meshes parsed into entries once per level, and the drawing of
// static meshes and moveables (items) from them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "level/catalog.h"
#include "level/trlevel.h"
#include "render/vertexlayer.h"
#include "scene/room.h"

namespace ruvik {

// Capacities of one entry; a larger mesh is kept empty (drawn as nothing).
constexpr int kMeshVertexCapacity = 501;    // vertices, normals, lights, textured rectangles
constexpr int kMeshTriangleCapacity = 301;  // textured triangles, coloured faces

struct MeshVertex {
  int16_t x, y, z;
};
struct MeshRect {  // four vertices, texture (or colour) word, effects (TR4/TRC)
  uint16_t vertices[4];
  uint16_t texture;
  uint16_t effects;
};
struct MeshTri {
  uint16_t vertices[3];
  uint16_t texture;
  uint16_t effects;
};

struct MeshListEntry {
  int32_t offset = 0;  // bytes from the start of meshData
  int16_t centreX = 0, centreY = 0, centreZ = 0;
  int32_t radius = 0;
  int16_t numVertices = 0;
  int16_t numNormals = 0;  // negative: one light value per vertex
  int16_t numTexturedRectangles = 0, numTexturedTriangles = 0;
  int16_t numColouredRectangles = 0, numColouredTriangles = 0;
  bool overCapacity = false;  // parsed past, kept empty
  std::vector<MeshVertex> vertices, normals;
  std::vector<int16_t> lights;
  std::vector<MeshRect> texturedRectangles, colouredRectangles;
  std::vector<MeshTri> texturedTriangles, colouredTriangles;
};

struct Tmesh_list {
  int32_t count = 0;
  std::vector<MeshListEntry> entries;
  std::vector<int32_t> pointerMap;  // entry of each mesh pointer
  int32_t skinStartMesh = 0;
  int32_t skinExceptMoveable = 0, skinExceptMesh = 0;
  std::vector<FaceTexture> faceTextures;  // FaceTextures of the level
};

// Parses `meshData`; a mesh cut short by the end of the data ends the walk.
// Takes the level's FaceTextures too.
void BuildMeshList(Tmesh_list& list, const Ttrlevel& level);
// The entry at that byte offset, 0 when none.
int32_t FindMeshByOffset(const Tmesh_list& list, int64_t offset);

enum class MeshColourMode { PerVertex, Current };

// Draws entry e at the position (scene units) turned by yaw degrees.
void DrawMesh(TxGL& gl, const Tmesh_list& list, const Ttrlevel& level, int e, double x, double y,
              double z, double yaw, double scale, MeshColourMode mode, uint32_t colour);

struct FlatColour {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const FlatColour&) const = default;
};
FlatColour GetFlatColour(const Ttrlevel& level, uint16_t word);

// Degrees of a 16-bit angle: its high byte in steps of 45.
double QuantisedYaw(uint16_t angle);

int GetAnimationCount(const Ttrlevel& level, int m);
int GetFrameCount(const Ttrlevel& level, int m, int n);
int GetFrameOffset(const Ttrlevel& level, int m, int n, int f);

// Angles in degrees of one mesh's rotation in a frame, and the words it takes.
struct FrameRotation {
  double rx = 0, ry = 0, rz = 0;
  int words = 0;
};
FrameRotation DecodeRotation(uint16_t first, uint16_t second, int levelVersion);

void DrawMoveable(TxGL& gl, const Tmesh_list& list, const Ttrlevel& level, int m, double x,
                  double y, double z, double yaw, double scale, int animation, int frame);

// Returns the statics drawn. With `lighting` each static is shaded by its
// stored intensity (StaticMeshColour), else white.
// Static mesh i of a room as both the view and the export place it: its
// position, rotation, object id and the mesh list entry drawn for it (the
// first definition of the id, else entry 0).
struct StaticPlacement {
  int32_t x = 0, y = 0, z = 0;
  uint16_t rotation = 0, objectId = 0;
  int32_t entry = 0;
};
// The statics the room holds in its own form (18 bytes in the first game).
size_t RoomStaticCount(const Ttrlevel& level, const troom& room);
StaticPlacement PlaceStatic(const Tmesh_list& list, const Ttrlevel& level, const troom& room,
                            size_t i);

// Static mesh i of the room (the caller checks i), in the wireframe batch 1
// when selected.
void DrawStatic(TxGL& gl, const Tmesh_list& list, const Ttrlevel& level, const troom& room,
                size_t i, bool selected, const RoomFrame& frame, bool lighting);
int DrawStatics(TxGL& gl, const Tmesh_list& list, const Ttrlevel& level, int r, int selectedStatic,
                const RoomFrame& frame, bool lighting = false);

struct ItemDrawContext {
  const ObjectCatalog* catalog = nullptr;
  const std::vector<uint16_t>* roomItems = nullptr;  // combined indices in the room
  int selectedItem = -1;
  bool wireframeObjects = false;
  bool lighting = false;  // items shaded by their stored intensity (ItemColour)
  // Told of an object id that has neither a moveable nor a sprite sequence.
  std::function<void(int objectId)> missing;
};

struct ItemDrawCounts {
  int moveables = 0, sprites = 0, missing = 0;
};

ItemDrawCounts DrawItems(TxGL& gl, const Tmesh_list& list, const Ttrlevel& level, int r,
                         const ItemDrawContext& context, const RoomFrame& frame);

// The first sprite of the sequence with this object id, as two crossed
// upright quads at the position; false when the level has no such sequence.
bool DrawSpriteItem(TxGL& gl, const Ttrlevel& level, int objectId, double x, double y, double z);
bool HasSpriteSequence(const Ttrlevel& level, int objectId);

}  // namespace ruvik
