// What an export of rooms holds, independent of the file format: room
// meshes with their lighting, static meshes and items as separate named
// nodes in their poses, and the texture pages the faces use. Coordinates are
// metres with Y up and a right-handed frame (the level's x, −y, −z).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "inspector/session.h"

namespace ruvik {

// A sector (1024 level units) is 2 metres.
constexpr double kExportUnitsPerMetre = 512.0;

struct ExportOptions {
  int room = 0;  // the room exported, unless wholeLevel
  bool wholeLevel = false;
  bool items = true;
  bool statics = true;
};

// The page of a face drawn with its vertex colour only.
constexpr int kExportFlatPage = -1;

struct ExportVertex {
  float position[3];
  float uv[2];
  // Red, green, blue, alpha as the games store light: 255 shows the texel
  // as it is (the file holds the linear value of it).
  uint8_t colour[4];
};

// Triangles of one material: a texture page (or none) and sidedness.
struct ExportPrimitive {
  int page = kExportFlatPage;
  bool doubleSided = false;
  std::vector<ExportVertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle, counter-clockwise from the front
};

struct ExportMesh {
  std::string name;
  std::vector<ExportPrimitive> primitives;
};

struct ExportNode {
  std::string name;
  int mesh = -1;                        // index into ExportScene::meshes, -1 none
  std::array<double, 3> translation{};  // metres, relative to the parent
  double yaw = 0;                       // radians about +Y
  std::vector<int> children;
};

struct ExportCounts {
  int rooms = 0;
  int rectangles = 0, triangles = 0;
  int untextured = 0;  // faces whose object texture the level does not hold (flat grey)
  int skipped = 0;     // faces naming a vertex the room does not hold
  int statics = 0, items = 0, sprites = 0;
  int missing = 0;  // items whose object has neither a moveable nor a sprite
};

struct ExportScene {
  std::vector<ExportMesh> meshes;
  std::vector<ExportNode> nodes;
  std::vector<int> roots;  // nodes of the scene: the rooms
  ExportCounts counts;
  // The pages faces use, ascending.
  std::vector<int> Pages() const;
};

// The room `options.room` (or every room) of the session's level. A room
// number the level does not have gives an empty scene.
ExportScene BuildExportScene(const Session& session, const ExportOptions& options);

// The names of the nodes: "Room N" (with " (alternate of K)" for the room
// another one flips to), "Static K: mesh ID", "Item I: " and the catalog name.
std::string RoomNodeName(const Ttrlevel& level, int r);
std::string StaticNodeName(int index, int objectId);
std::string ItemNodeName(const ObjectCatalog& catalog, int combinedIndex, int objectId);

}  // namespace ruvik
