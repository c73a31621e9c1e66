// TxGL: the scene emits triangles one at a time (immediate-mode style); each
// vertex is transformed by the current matrix at once and kept as a record
// keyed by batch, texture and emission order. Build turns the records into
// one vertex buffer per batch, split into texture ranges; Pick finds the
// nearest triangle under the mouse.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "render/math3d.h"
#include "render/viewport.h"

namespace ruvik {

struct tvertex_record {
  uint16_t batch;
  int32_t textureId;
  std::array<uint8_t, 8> tag;
  float x, y, z;
  float u, v;
  uint8_t red, green, blue;
};

// The picking ray through panel pixel (mx, my) in the view's world space
// (before the world matrix); false without a device or panel.
struct PickRay {
  Vec3 origin, direction;
};
bool MakePickRay(const TGLViewport& viewport, int mx, int my, PickRay& ray);
// Distance along the ray to triangle A, B, C wound towards it; false for a
// miss, a triangle facing away or edge-on, or one behind the eye.
bool HitTriangle(const PickRay& ray, Vec3 a, Vec3 b, Vec3 c, float& distance);

// Gives batch `b` a vertex buffer of exactly `n` vertices (a new one when the
// size changes; a count of 0 keeps what it has) and its triangle count. False,
// having said so, when the device has none to give.
bool SizeVertexBuffer(Tvbuffer& b, int32_t n, RenderDevice& device);

class TxGL {
 public:
  static constexpr int kBatches = 16;
  static constexpr int kStackDepth = 64;

  // Records live in one contiguous store; `order` is the list order (the
  // emission order until Sort).
  void Clear(int batch);
  void SetBatch(uint16_t n) { currentBatch = n; }
  void SetTexture(int32_t id) { currentTexture = id; }
  void SetTag(const std::array<uint8_t, 8>& t) {
    tag = t;
    if (tagSuffixOn) std::copy(tagSuffix.begin(), tagSuffix.end(), tag.begin() + 3);
  }
  // Bytes 3 to 5 of the tag now and of every tag set later (a view of
  // several rooms puts the room there).
  void SetTagSuffix(const std::array<uint8_t, 3>& suffix) {
    tagSuffix = suffix;
    tagSuffixOn = true;
    SetTag(tag);
  }
  void SetColor(uint8_t r, uint8_t g, uint8_t b);
  void SetColorValue(uint32_t colour);  // 0x00BBGGRR
  void PushColor();
  void PopColor();

  void LoadIdentity();
  void Scale(float x, float y, float z);
  void Translate(float x, float y, float z);
  void Rotate(bool radians, float ax, float ay, float az);
  void PushMatrix();
  void PopMatrix();

  struct V {
    float x, y, z;
    float u, v;
  };
  struct VC {
    float x, y, z;
    uint8_t r, g, b;
    float u, v;
  };
  void Vertex(float x, float y, float z, uint8_t r, uint8_t g, uint8_t b);
  // Point (x, y, z) through the current matrix, as Vertex places it.
  Vec3 Transformed(float x, float y, float z) const {
    return TransformPoint(Vec3{x, -y, z}, current);
  }
  // A vertex already placed (by Transformed), with texture pair u, v.
  void VertexAt(const Vec3& p, uint8_t r, uint8_t g, uint8_t b, float u, float v);
  void Triangle(const V& a, const V& b, const V& c);
  void TriangleColored(const VC& a, const VC& b, const VC& c);
  void Quad(const V& a, const V& b, const V& c, const V& d);
  void QuadColored(const VC& a, const VC& b, const VC& c, const VC& d);

  // Orders the list by key (batch, texture, emission number as text).
  void Sort();
  // False when a vertex buffer could not be made (and says so).
  bool Build(TVertexBuffer_array& batches, RenderDevice& device);
  bool Pick(const TGLViewport& viewport, int mouseX, int mouseY, std::array<uint8_t, 8>& tag) const;

  // Records in emission order (the order Sort leaves alone): the scene
  // marks what it emitted for one room, and picks among them.
  size_t EmittedCount() const { return records.size(); }
  const tvertex_record& Emitted(size_t i) const { return records[i]; }
  tvertex_record& Emitted(size_t i) { return records[i]; }

  // The records in emission order as runs of one batch and texture.
  struct Segment {
    uint16_t batch;
    int32_t texture;
    uint32_t count;
  };
  const std::vector<Segment>& Segments() const { return segments; }

  // The record at list position i.
  const tvertex_record& Record(size_t i) const { return records[order[i]]; }
  size_t Count() const { return order.size(); }
  // The key text of list position i.
  std::string KeyText(size_t i) const;

  // False: only the records in emission order are kept, without the list
  // order and emission numbers (Count, Record, Sort, Build and Pick see
  // none), for records whose owner lays them out itself.
  bool listed = true;
  int32_t DefaultTexture = 0;
  uint16_t currentBatch = 0;
  std::array<uint8_t, 8> tag{};
  int32_t currentTexture = 0;
  int32_t sequence = 0;
  float currentU = 0, currentV = 0;
  int32_t red = 255, green = 255, blue = 255;
  int32_t savedRed = 255, savedGreen = 255, savedBlue = 255;
  int32_t vertexCounts[kBatches] = {};
  Matrix stack[kStackDepth];
  int8_t depth = 0;
  Matrix current;  // all zero until LoadIdentity or Scale

 private:
  struct Key {
    char text[40];
    uint8_t length;
  };
  static Key MakeKey(uint16_t batch, int32_t texture, int32_t sequence);
  static bool KeyLess(const Key& a, const Key& b);

  std::vector<tvertex_record> records;
  std::vector<int32_t> sequences;  // the emission number of each record
  std::vector<Segment> segments;
  void Extend(uint16_t batch, int32_t texture) {
    if (segments.empty() || segments.back().batch != batch || segments.back().texture != texture)
      segments.push_back(Segment{batch, texture, 0});
    ++segments.back().count;
  }
  bool sixDigitKeys = true;  // no texture or emission number past 0..999999 since Clear
  std::vector<uint32_t> order;
  std::array<uint8_t, 3> tagSuffix{};
  bool tagSuffixOn = false;
};

}  // namespace ruvik
