/*
 * Writes an ExportScene as binary glTF through tinygltf. All bulk data, namely PNG pages,
 * positions, colours, texture coordinates and indices, goes into a single buffer through
 * BinaryChunk, one 4-byte-aligned buffer view per block. AddPages runs first, so MaterialTable can
 * attach a page's texture when it creates a material. MakePrimitive then turns each non-empty
 * primitive into accessors, the nodes and one scene are added, and tinygltf writes a GLB byte
 * stream. ExportGlb builds the scene, makes the bytes and replaces the target file.
 */
#include "scene/gltf_export.h"

#include <stb_image_write.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

#include "level/safe_write.h"
#include "render/textures.h"

namespace ruvik {

namespace {

constexpr int kPageSize = 256;

// Lays the model's one buffer out: every block starts on 4 bytes.
class BinaryChunk {
 public:
  // Buffer 0 is created here and is the only buffer that View appends to, so the chunk must exist
  // before any view is added.
  explicit BinaryChunk(tinygltf::Model& model) : model_(model) { model_.buffers.emplace_back(); }

  // The end of the buffer is padded before each block, so a block that follows 10 bytes starts at
  // 12. The function returns the new view's index; a target of 0 marks the image views.
  int View(const void* data, size_t bytes, int target) {
    std::vector<unsigned char>& out = model_.buffers[0].data;
    while (out.size() % 4) out.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = out.size();
    view.byteLength = bytes;
    view.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    out.insert(out.end(), p, p + bytes);
    model_.bufferViews.push_back(view);
    return int(model_.bufferViews.size()) - 1;
  }

  // Padding the tail keeps the whole buffer a multiple of 4 bytes long.
  void Finish() {
    std::vector<unsigned char>& out = model_.buffers[0].data;
    while (out.size() % 4) out.push_back(0);
  }

 private:
  tinygltf::Model& model_;
};

int AddAccessor(tinygltf::Model& model, int view, int componentType, int type, size_t count,
                bool normalized = false) {
  tinygltf::Accessor a;
  a.bufferView = view;
  a.componentType = componentType;
  a.type = type;
  a.count = count;
  a.normalized = normalized;
  model.accessors.push_back(std::move(a));
  return int(model.accessors.size()) - 1;
}

// The PNG encoder calls this callback once per piece of output; each call appends that piece to
// the vector passed as the context.
void WritePng(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* p = static_cast<const unsigned char*>(data);
  out->insert(out->end(), p, p + size);
}

// Page -> texture index; each page becomes one PNG in the binary chunk.
std::map<int, int> AddPages(tinygltf::Model& model, BinaryChunk& chunk, const Ttrlevel& level,
                            const std::vector<int>& pages) {
  std::map<int, int> textures;
  if (pages.empty()) return textures;
  // A single sampler is shared by every page. Because AddPages runs on a model that has no
  // samplers yet, this sampler is index 0, which is the index each texture below refers to.
  // Nearest magnification keeps texels sharp, and clamping stops edges from bleeding.
  tinygltf::Sampler sampler;
  sampler.magFilter = TINYGLTF_TEXTURE_FILTER_NEAREST;
  sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
  sampler.wrapS = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
  sampler.wrapT = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
  model.samplers.push_back(sampler);
  for (int page : pages) {
    std::vector<uint8_t> rgba = PageToRgba(level, page);
    if (rgba.size() != size_t(kPageSize) * kPageSize * 4) {
      // A page the level does not hold: see-through, so its faces vanish
      // rather than show something made up.
      rgba.assign(size_t(kPageSize) * kPageSize * 4, 0);
    }
    std::vector<unsigned char> png;
    // A row stride of 256 * 4 bytes covers one RGBA row. A failed encode throws an error that
    // names the page.
    if (!stbi_write_png_to_func(WritePng, &png, kPageSize, kPageSize, 4, rgba.data(),
                                kPageSize * 4))
      throw std::runtime_error("page " + std::to_string(page) + " could not be encoded as PNG");
    tinygltf::Image image;
    image.name = "Page " + std::to_string(page);
    image.mimeType = "image/png";
    image.bufferView = chunk.View(png.data(), png.size(), 0);
    model.images.push_back(std::move(image));
    tinygltf::Texture texture;
    texture.name = "Page " + std::to_string(page);
    texture.sampler = 0;
    texture.source = int(model.images.size()) - 1;
    model.textures.push_back(std::move(texture));
    textures[page] = int(model.textures.size()) - 1;
  }
  return textures;
}

// Creates one material per (page, two-sided) pair on first request and returns its index after
// that. It holds a reference to the texture map, which must outlive it.
class MaterialTable {
 public:
  MaterialTable(tinygltf::Model& model, const std::map<int, int>& textures)
      : model_(model), textures_(textures) {}

  int Of(int page, bool doubleSided) {
    // The 0 is a placeholder that is replaced by the real index once the material has been added.
    auto [it, added] = materials_.try_emplace({page, doubleSided}, 0);
    if (!added) return it->second;
    tinygltf::Material m;
    m.name = page == kExportFlatPage ? "Flat colour" : "Page " + std::to_string(page);
    if (doubleSided) m.name += " (two-sided)";
    m.doubleSided = doubleSided;
    m.pbrMetallicRoughness.metallicFactor = 0;
    m.pbrMetallicRoughness.roughnessFactor = 1;
    auto t = textures_.find(page);
    // Only textured pages get MASK with a cutoff of 0.5, so texels with zero alpha disappear;
    // flat-colour materials stay opaque.
    if (t != textures_.end()) {
      m.pbrMetallicRoughness.baseColorTexture.index = t->second;
      m.alphaMode = "MASK";
      m.alphaCutoff = 0.5;
    }
    // The light is baked into the vertex colours.
    m.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object());
    model_.materials.push_back(std::move(m));
    it->second = int(model_.materials.size()) - 1;
    return it->second;
  }
  // Tells MakeGlb whether any material exists, and so whether the unlit extension must be
  // declared.
  bool Any() const { return !materials_.empty(); }

 private:
  tinygltf::Model& model_;
  const std::map<int, int>& textures_;
  std::map<std::pair<int, bool>, int> materials_;
};

// glTF vertex colours are linear and multiply the decoded (linear) texel;
// the games multiply the stored texel by the light, so the light goes in as
// the linear value of its stored byte.
uint16_t LinearOf(uint8_t stored) {
  // The table is built once, on the first call. It converts sRGB to linear and scales the result
  // to 16 bits; for example, stored 128 gives about 0.216, or roughly 14150.
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      t[size_t(i)] = uint16_t(std::lround(l * 65535));
    }
    return t;
  }();
  return table[stored];
}

// Flattens one primitive into float positions, 16-bit RGBA colours and, when textured, UV pairs.
// It tracks the per-axis minimum and maximum, which glTF requires on the POSITION accessor.
tinygltf::Primitive MakePrimitive(tinygltf::Model& model, BinaryChunk& chunk,
                                  const ExportPrimitive& p, int material, bool textured) {
  const size_t n = p.vertices.size();
  std::vector<float> positions, uvs;
  std::vector<uint16_t> colours;
  positions.reserve(3 * n);
  colours.reserve(4 * n);
  if (textured) uvs.reserve(2 * n);
  std::vector<double> lo(3, 0), hi(3, 0);
  for (size_t i = 0; i < n; ++i) {
    const ExportVertex& v = p.vertices[i];
    for (int k = 0; k < 3; ++k) {
      positions.push_back(v.position[k]);
      // The first vertex seeds the bounds, so an empty primitive would leave them at 0.
      lo[k] = i == 0 ? v.position[k] : std::min(lo[k], double(v.position[k]));
      hi[k] = i == 0 ? v.position[k] : std::max(hi[k], double(v.position[k]));
    }
    for (int k = 0; k < 3; ++k) colours.push_back(LinearOf(v.colour[k]));
    // Alpha stays linear: 255 * 257 = 65535, which widens a byte to 16 bits exactly.
    colours.push_back(uint16_t(v.colour[3] * 257));
    if (textured) uvs.insert(uvs.end(), v.uv, v.uv + 2);
  }
  tinygltf::Primitive prim;
  prim.mode = TINYGLTF_MODE_TRIANGLES;
  prim.material = material;
  const int pos = AddAccessor(
      model,
      chunk.View(positions.data(), positions.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER),
      TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n);
  model.accessors[size_t(pos)].minValues = lo;
  model.accessors[size_t(pos)].maxValues = hi;
  prim.attributes["POSITION"] = pos;
  // Normalized unsigned shorts are read as 0..1, so 65535 means full colour.
  prim.attributes["COLOR_0"] = AddAccessor(
      model,
      chunk.View(colours.data(), colours.size() * sizeof(uint16_t), TINYGLTF_TARGET_ARRAY_BUFFER),
      TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, n, true);
  if (textured)
    prim.attributes["TEXCOORD_0"] = AddAccessor(
        model, chunk.View(uvs.data(), uvs.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER),
        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, n);
  // 32-bit indices let a primitive have more than 65535 vertices.
  prim.indices =
      AddAccessor(model,
                  chunk.View(p.indices.data(), p.indices.size() * sizeof(uint32_t),
                             TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                  TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, p.indices.size());
  return prim;
}

}  // namespace

// The order matters: pages, then meshes (which create materials), then the unlit flag, nodes,
// scene and padding, and finally serialisation.
std::vector<uint8_t> MakeGlb(const ExportScene& scene, const Ttrlevel& level,
                             const std::string& title) {
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "RuvikInspect";
  BinaryChunk chunk(model);
  const std::map<int, int> textures = AddPages(model, chunk, level, scene.Pages());
  MaterialTable materials(model, textures);

  // Meshes without triangles are left out; nodes then carry no mesh.
  std::vector<int> meshIndex(scene.meshes.size(), -1);
  for (size_t i = 0; i < scene.meshes.size(); ++i) {
    tinygltf::Mesh mesh;
    mesh.name = scene.meshes[i].name;
    for (const ExportPrimitive& p : scene.meshes[i].primitives) {
      if (p.indices.empty()) continue;
      // A primitive gets texture coordinates only when its page produced a texture; otherwise it
      // is drawn with vertex colours alone.
      const bool textured = textures.count(p.page) != 0;
      mesh.primitives.push_back(
          MakePrimitive(model, chunk, p, materials.Of(p.page, p.doubleSided), textured));
    }
    if (mesh.primitives.empty()) continue;
    model.meshes.push_back(std::move(mesh));
    meshIndex[i] = int(model.meshes.size()) - 1;
  }
  if (materials.Any()) model.extensionsUsed.push_back("KHR_materials_unlit");

  for (const ExportNode& n : scene.nodes) {
    tinygltf::Node node;
    node.name = n.name;
    // The exported mesh index is reached through meshIndex, which renumbers meshes after empty
    // ones are dropped. An out-of-range index leaves the node without a mesh.
    if (n.mesh >= 0 && size_t(n.mesh) < meshIndex.size()) node.mesh = meshIndex[size_t(n.mesh)];
    // A zero translation is left out of the file.
    if (n.translation[0] != 0 || n.translation[1] != 0 || n.translation[2] != 0)
      node.translation = {n.translation[0], n.translation[1], n.translation[2]};
    // This is a rotation about y as an (x, y, z, w) quaternion of half the angle; a yaw of π/2
    // gives (0, 0.7071, 0, 0.7071).
    if (n.yaw != 0) node.rotation = {0, std::sin(n.yaw / 2), 0, std::cos(n.yaw / 2)};
    node.children = n.children;
    model.nodes.push_back(std::move(node));
  }
  tinygltf::Scene s;
  s.name = title;
  s.nodes = scene.roots;
  model.scenes.push_back(std::move(s));
  model.defaultScene = 0;

  chunk.Finish();
  // A scene with no pages and no triangles is written with no buffer at all.
  if (model.buffers[0].data.empty()) model.buffers.clear();
  std::ostringstream out;
  tinygltf::TinyGLTF writer;
  // Writes a compact binary GLB rather than pretty-printed JSON.
  if (!writer.WriteGltfSceneToStream(&model, out, false, true))
    throw std::runtime_error("the glTF file could not be laid out");
  const std::string bytes = out.str();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

ExportCounts ExportGlb(const Session& session, const ExportOptions& options,
                       const std::string& fileName) {
  const ExportScene scene = BuildExportScene(session, options);
  // The scene is titled "Whole level" or "Room N", depending on the options.
  const std::string title =
      options.wholeLevel ? "Whole level" : "Room " + std::to_string(options.room);
  const std::vector<uint8_t> glb = MakeGlb(scene, session.level, title);
  ReplaceFile(fileName, glb.data(), glb.size());
  return scene.counts;
}

}  // namespace ruvik
