#include "scene/export_scene.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <string_view>
#include <unordered_map>

#include "inspector/texts.h"
#include "render/vertexlayer.h"
#include "scene/lighting.h"
#include "scene/meshes.h"
#include "scene/room.h"

namespace ruvik {

namespace {

constexpr double kMetres = 1.0 / kExportUnitsPerMetre;
// The drawing routines take a scale of 100 / (units per scene unit); with
// 100/1024 a mesh's units match the room's (the view draws meshes at 1/1000).
constexpr double kMeshScale = 100.0 / 1024.0;
// Scene units (sectors) of the vertex layer to metres.
constexpr double kSectorMetres = 1024.0 / kExportUnitsPerMetre;
// The texture id the captured flat-coloured faces carry.
constexpr int32_t kFlatTexture = std::numeric_limits<int32_t>::min();

// Collects triangles into primitives by material, sharing equal vertices.
class MeshBuilder {
 public:
  explicit MeshBuilder(std::string name) { mesh_.name = std::move(name); }

  void Triangle(int page, bool doubleSided, bool blended, const ExportVertex (&v)[3]) {
    const uint64_t key =
        (uint64_t(uint32_t(page)) << 2) | (doubleSided ? 2 : 0) | (blended ? 1 : 0);
    auto [it, added] = groups_.try_emplace(key, mesh_.primitives.size());
    if (added) {
      mesh_.primitives.push_back({page, doubleSided, blended, {}, {}});
      lookups_.emplace_back();
    }
    ExportPrimitive& p = mesh_.primitives[it->second];
    auto& lookup = lookups_[it->second];
    for (const ExportVertex& x : v) {
      const std::string_view bytes(reinterpret_cast<const char*>(&x), sizeof x);
      auto [at, fresh] = lookup.try_emplace(std::string(bytes), uint32_t(p.vertices.size()));
      if (fresh) p.vertices.push_back(x);
      p.indices.push_back(at->second);
    }
  }
  bool Empty() const { return mesh_.primitives.empty(); }
  ExportMesh Take() { return std::move(mesh_); }

 private:
  ExportMesh mesh_;
  std::map<uint64_t, size_t> groups_;
  std::vector<std::unordered_map<std::string, uint32_t>> lookups_;
};

// A colour byte times a light byte (255 keeps it).
uint8_t Lit(int colour, int light) { return uint8_t((colour * light + 127) / 255); }

ExportVertex MakeVertex(double x, double y, double z, float u, float v, uint8_t r, uint8_t g,
                        uint8_t b) {
  ExportVertex e{};
  e.position[0] = float(x);
  e.position[1] = float(y);
  e.position[2] = float(z);
  e.uv[0] = u;
  e.uv[1] = v;
  e.colour[0] = r;
  e.colour[1] = g;
  e.colour[2] = b;
  e.colour[3] = 255;
  return e;
}

bool DoubleSided(const Ttrlevel& level, uint16_t word) {
  return level.LevelVersion >= kTR4 && (word & 0x8000);
}

// Room geometry in the room's own frame (x, −y, −z of the room-relative
// vertices), faces in the view's corner order.
template <size_t N>
bool AddRoomFace(MeshBuilder& b, const Ttrlevel& level, const troom& room,
                 const uint16_t (&corners)[N], uint16_t word, ExportCounts& counts) {
  const size_t vertexCount = Held(room.numVertices, room.vertices8);
  for (uint16_t c : corners)
    if (c >= vertexCount) return false;
  FaceTexture face;
  uint8_t tint = 255;
  if (!GetFaceTexture(level, word, face)) {
    // The view's grey for a texture the file does not hold.
    face = FaceTexture{kExportFlatPage, {}, false};
    tint = kNoTextureGrey;
    ++counts.untextured;
  }
  ExportVertex v[N];
  for (size_t k = 0; k < N; ++k) {
    // In 32 bits: rooms longer than 32 sectors keep their shape.
    const RoomPoint p = RoomVertexPosition(room, corners[k], level.LevelVersion);
    const LightColour light = RoomVertexColour(room, corners[k], level.LevelVersion);
    v[k] =
        MakeVertex(p.x * kMetres, -p.y * kMetres, -p.z * kMetres, face.uv[2 * k],
                   face.uv[2 * k + 1], Lit(tint, light.r), Lit(tint, light.g), Lit(tint, light.b));
  }
  const bool twoSided = DoubleSided(level, word);
  // The games' front faces run clockwise in their frame; the export's are
  // counter-clockwise, so each triangle is written in reverse.
  b.Triangle(face.page, twoSided, face.blended, {v[2], v[1], v[0]});
  if constexpr (N == 4) b.Triangle(face.page, twoSided, face.blended, {v[3], v[2], v[0]});
  return true;
}

ExportMesh RoomMesh(const Ttrlevel& level, int r, ExportCounts& counts) {
  const troom& room = level.rooms[size_t(r)];
  MeshBuilder b("Room " + std::to_string(r));
  const size_t rects = Held(room.numRectangles, room.rectangles10);
  for (size_t n = 0; n < rects; ++n) {
    const RoomRect10& q = room.rectangles10[n];
    if (AddRoomFace(b, level, room, q.vertices, q.texture, counts)) {
      ++counts.rectangles;
    } else {
      ++counts.skipped;
    }
  }
  const size_t tris = Held(room.numTriangles, room.triangles8);
  for (size_t n = 0; n < tris; ++n) {
    const RoomTri8& t = room.triangles8[n];
    if (AddRoomFace(b, level, room, t.vertices, t.texture, counts)) {
      ++counts.triangles;
    } else {
      ++counts.skipped;
    }
  }
  return b.Take();
}

// The triangles the drawing routines emitted into `gl`, in the object's own
// frame (the layer holds x, y down, −z of a frame where y is up: metres are
// x, −y, z of it).
ExportMesh CapturedMesh(const TxGL& gl, LightColour light, std::string name) {
  MeshBuilder b(std::move(name));
  for (size_t i = 0; i + 2 < gl.Count(); i += 3) {
    ExportVertex v[3];
    int32_t texture = 0;
    bool blended = false;
    for (size_t k = 0; k < 3; ++k) {
      const tvertex_record& rec = gl.Record(i + k);
      texture = rec.textureId;
      blended = rec.batch == kBlendedBatch;
      v[k] = MakeVertex(rec.x * kSectorMetres, -rec.y * kSectorMetres, rec.z * kSectorMetres,
                        float(rec.u), float(rec.v), Lit(rec.red, light.r), Lit(rec.green, light.g),
                        Lit(rec.blue, light.b));
    }
    // Flat-coloured faces, and faces whose texture the file lacks (grey).
    const bool flat = texture == kFlatTexture || texture == kUntexturedId;
    if (flat)
      for (ExportVertex& x : v) x.uv[0] = x.uv[1] = 0;
    b.Triangle(flat ? kExportFlatPage : texture, false, blended, {v[2], v[1], v[0]});
  }
  return b.Take();
}

TxGL CaptureLayer() {
  TxGL gl;
  gl.Clear(-1);
  gl.DefaultTexture = kFlatTexture;
  gl.LoadIdentity();
  gl.SetColorValue(0xFFFFFF);
  return gl;
}

struct Placement {
  int objectId = 0;
  int32_t x = 0, y = 0, z = 0;
  uint16_t angle = 0;
};

bool PlacementOf(const Ttrlevel& level, int e, Placement& p) {
  const size_t stated = size_t(std::max(level.numItems, 0));
  if (size_t(e) < stated) {
    if (size_t(e) >= Held(level.numItems, level.items1)) return false;
    const Item1& it = level.items1[size_t(e)];
    p = {it.objectId, it.x, it.y, it.z, uint16_t(it.angle[0] | (it.angle[1] << 8))};
    return true;
  }
  const size_t a = size_t(e) - stated;
  if (a >= Held(level.numAiObjects, level.aiObjects)) return false;
  const AiObject& it = level.aiObjects[a];
  p = {it.objectId, it.x, it.y, it.z, uint16_t(it.angle & 0xFFFF)};
  return true;
}

// The games turn clockwise seen from above as the angle grows (0 faces +z,
// 0x4000 faces +x); about the export's +Y that is the negative angle.
double YawOf(uint16_t angle) { return -angle * (2 * std::numbers::pi / 65536.0); }

std::array<double, 3> RelativeTo(const troom& room, int32_t x, int32_t y, int32_t z) {
  return {(x - room.x) * kMetres, -y * kMetres, -(z - room.z) * kMetres};
}

class SceneBuilder {
 public:
  SceneBuilder(const Session& s, const ExportOptions& o)
      : session_(s), level_(s.level), options_(o) {
    BuildMeshList(meshes_, level_);
  }

  void AddRoom(int r) {
    const troom& room = level_.rooms[size_t(r)];
    ExportNode node;
    node.name = RoomNodeName(level_, r);
    node.translation = {room.x * kMetres, 0.0, -room.z * kMetres};
    ExportMesh mesh = RoomMesh(level_, r, scene_.counts);
    if (!mesh.primitives.empty()) node.mesh = AddMesh(std::move(mesh));
    const int index = AddNode(std::move(node));
    scene_.roots.push_back(index);
    ++scene_.counts.rooms;
    if (options_.statics) AddStatics(r, index);
    if (options_.items && size_t(r) < session_.roomItemLists.size())
      for (uint16_t e : session_.roomItemLists[size_t(r)].items) AddItem(r, e, index);
  }

  ExportScene Take() { return std::move(scene_); }

 private:
  int AddMesh(ExportMesh mesh) {
    scene_.meshes.push_back(std::move(mesh));
    return int(scene_.meshes.size()) - 1;
  }
  int AddNode(ExportNode node) {
    scene_.nodes.push_back(std::move(node));
    return int(scene_.nodes.size()) - 1;
  }
  void AddChild(int parent, ExportNode node) {
    const int index = AddNode(std::move(node));
    scene_.nodes[size_t(parent)].children.push_back(index);
  }

  void AddStatics(int r, int parent) {
    const troom& room = level_.rooms[size_t(r)];
    const size_t n = RoomStaticCount(level_, room);
    for (size_t i = 0; i < n; ++i) {
      // Placed by the view's own rule.
      const auto [x, y, z, rotation, objectId, entry] = PlaceStatic(meshes_, level_, room, i);
      ExportNode node;
      node.name = StaticNodeName(int(i), objectId);
      node.translation = RelativeTo(room, x, y, z);
      node.yaw = YawOf(rotation);
      node.mesh = StaticMesh(entry, objectId, StaticMeshColour(room, i, level_.LevelVersion));
      AddChild(parent, std::move(node));
      ++scene_.counts.statics;
    }
  }

  // Meshes are shared by the objects of one model and one light.
  int StaticMesh(int32_t entry, int objectId, LightColour light) {
    auto [it, added] = staticMeshes_.try_emplace({entry, Key(light)}, -1);
    if (!added) return it->second;
    TxGL gl = CaptureLayer();
    DrawMesh(gl, meshes_, level_, entry, 0, 0, 0, 0, kMeshScale, MeshColourMode::PerVertex,
             0xFFFFFF);
    ExportMesh mesh = CapturedMesh(gl, light, "Static mesh " + std::to_string(objectId));
    if (!mesh.primitives.empty()) it->second = AddMesh(std::move(mesh));
    return it->second;
  }

  void AddItem(int r, int e, int parent) {
    Placement p;
    if (!PlacementOf(level_, e, p)) return;
    const ObjectCatalog& catalog = session_.catalog;
    const int m = p.objectId >= 0 && p.objectId < kCatalogSize
                      ? catalog[size_t(p.objectId)].moveableSlot
                      : -1;
    const bool sprite = m < 0 && HasSpriteSequence(level_, p.objectId);
    if (m < 0 && !sprite) {
      ++scene_.counts.missing;
      return;
    }
    ExportNode node;
    node.name = ItemNodeName(catalog, e, p.objectId);
    node.translation = RelativeTo(level_.rooms[size_t(r)], p.x, p.y, p.z);
    node.yaw = YawOf(p.angle);
    // AI objects carry no light of their own.
    const bool item = e < level_.numItems;
    const LightColour light = item ? ItemColour(level_, size_t(e)) : LightColour{};
    node.mesh = sprite ? SpriteMesh(p.objectId, light) : MoveableMesh(m, p.objectId, light);
    AddChild(parent, std::move(node));
    ++scene_.counts.items;
    if (sprite) ++scene_.counts.sprites;
  }

  // An item is posed in the first frame of its first animation.
  int MoveableMesh(int m, int objectId, LightColour light) {
    auto [it, added] = moveableMeshes_.try_emplace({m, Key(light)}, -1);
    if (!added) return it->second;
    TxGL gl = CaptureLayer();
    DrawMoveable(gl, meshes_, level_, m, 0, 0, 0, 0, kMeshScale, 0, 0);
    ExportMesh mesh = CapturedMesh(gl, light, CatalogName(session_.catalog, objectId));
    if (!mesh.primitives.empty()) it->second = AddMesh(std::move(mesh));
    return it->second;
  }

  // Sprites stand in level units already (the drawing divides by 1000).
  int SpriteMesh(int objectId, LightColour light) {
    auto [it, added] = spriteMeshes_.try_emplace({objectId, Key(light)}, -1);
    if (!added) return it->second;
    TxGL gl = CaptureLayer();
    gl.Scale(float(1000.0 / 1024), float(1000.0 / 1024), float(1000.0 / 1024));
    DrawSpriteItem(gl, level_, objectId, 0, 0, 0);
    ExportMesh mesh = CapturedMesh(gl, light, CatalogName(session_.catalog, objectId));
    if (!mesh.primitives.empty()) it->second = AddMesh(std::move(mesh));
    return it->second;
  }

  const Session& session_;
  const Ttrlevel& level_;
  const ExportOptions& options_;
  Tmesh_list meshes_;
  ExportScene scene_;
  static uint32_t Key(LightColour c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

  std::map<std::pair<int32_t, uint32_t>, int> staticMeshes_, moveableMeshes_, spriteMeshes_;
};

}  // namespace

std::vector<int> ExportScene::Pages() const {
  std::set<int> pages;
  for (const ExportMesh& m : meshes)
    for (const ExportPrimitive& p : m.primitives)
      if (p.page != kExportFlatPage) pages.insert(p.page);
  return {pages.begin(), pages.end()};
}

std::string RoomNodeName(const Ttrlevel& level, int r) {
  std::string name = "Room " + std::to_string(r);
  // A flipped room stands where its original does.
  const size_t rooms = Held(level.numRooms, level.rooms);
  for (size_t k = 0; k < rooms; ++k)
    if (level.rooms[k].alternateRoom == r && int(k) != r) {
      name += " (alternate of " + std::to_string(k) + ")";
      break;
    }
  return name;
}

std::string StaticNodeName(int index, int objectId) {
  return "Static " + std::to_string(index) + ": mesh " + std::to_string(objectId);
}

std::string ItemNodeName(const ObjectCatalog& catalog, int combinedIndex, int objectId) {
  return "Item " + std::to_string(combinedIndex) + ": " + CatalogName(catalog, objectId);
}

ExportScene BuildExportScene(const Session& session, const ExportOptions& options) {
  const Ttrlevel& level = session.level;
  const int rooms = int(Held(level.numRooms, level.rooms));
  SceneBuilder builder(session, options);
  if (options.wholeLevel) {
    for (int r = 0; r < rooms; ++r) builder.AddRoom(r);
  } else if (options.room >= 0 && options.room < rooms) {
    builder.AddRoom(options.room);
  }
  return builder.Take();
}

}  // namespace ruvik
