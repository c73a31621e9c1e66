// The graphics device the view draws through: the operations the viewport,
// the vertex layer and the texture atlas need, with their meaning fixed
// (24-byte vertices of position, 0xAARRGGBB diffuse and one texture pair;
// texture modulated by the diffuse colour; see-through texels (alpha below
// one half) not drawn; opaque or blended drawing; solid or wireframe fill; faces
// wound counter-clockwise on screen culled; depth test; linear filtering;
// left-handed row-vector matrices with depth 0..1). An OpenGL
// implementation serves the window and a recording one serves the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/math3d.h"

namespace ruvik {

#pragma pack(push, 1)
struct Vertex24 {
  float x, y, z;
  uint32_t diffuse;  // 0xAARRGGBB
  float u, v;
};
#pragma pack(pop)
static_assert(sizeof(Vertex24) == 24);

enum class FillMode : uint32_t { Wireframe = 2, Solid = 3 };
enum class TextureFormat : uint32_t { R5G6B5 = 23, A1R5G5B5 = 25, R8G8B8 = 20, A8R8G8B8 = 21 };
enum class TransformKind { World, View, Projection };

int BytesPerPixel(TextureFormat format);

// Handles: 0 is "none".
using BufferHandle = uint32_t;
using TextureHandle = uint32_t;

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;

  // Size of the drawing surface in pixels.
  virtual void SetSurfaceSize(int width, int height) = 0;
  // Lighting off, depth test on, solid fill, counter-clockwise faces culled,
  // linear texture filtering, no alpha.
  virtual void SetDefaultStates() = 0;
  virtual void SetTransform(TransformKind kind, const Matrix& m) = 0;
  virtual Matrix GetTransform(TransformKind kind) const = 0;
  virtual void SetFillMode(FillMode mode) = 0;
  virtual void Clear(uint32_t argb) = 0;  // colour, depth 1.0
  virtual void BeginScene() = 0;
  virtual void EndScene() = 0;
  virtual bool Present() = 0;

  virtual BufferHandle CreateVertexBuffer(size_t vertices) = 0;  // 0 on failure
  // Write access to the whole buffer, or null on failure.
  virtual Vertex24* Lock(BufferHandle buffer) = 0;
  virtual void Unlock(BufferHandle buffer) = 0;
  // Unlock that sends only vertices first .. first + count - 1 (clipped to
  // the buffer); after one Lock, parts may be sent by several calls.
  virtual void UnlockRange(BufferHandle buffer, size_t first, size_t count) = 0;
  virtual void ReleaseVertexBuffer(BufferHandle buffer) = 0;
  virtual void SetStream(BufferHandle buffer) = 0;
  virtual void DrawTriangles(uint32_t startVertex, uint32_t triangles) = 0;

  virtual TextureHandle CreateTexture(int width, int height,
                                      TextureFormat format) = 0;  // 0 on failure
  // Rows from the top, no gaps between rows.
  virtual bool UploadTexture(TextureHandle texture, const void* pixels) = 0;
  virtual void ReleaseTexture(TextureHandle texture) = 0;
  virtual void BindTexture(TextureHandle texture) = 0;  // 0: untextured
  // Mip levels 1..maxLevel made from the uploaded level 0 and sampled
  // trilinearly (0: level 0 only, linear).
  virtual void SetMipLevels(TextureHandle texture, int maxLevel) = 0;
  // Blended drawing: colour added to what is there, weighted by its alpha,
  // depth tested but not written. Texels with alpha below one half are never
  // drawn, blended or not.
  virtual void SetBlending(bool on) = 0;
};

// Keeps every call, and the content of buffers and textures, for tests.
class RecordingDevice : public RenderDevice {
 public:
  struct Call {
    std::string op;
    std::vector<double> args;
  };

  void SetSurfaceSize(int width, int height) override;
  void SetDefaultStates() override;
  void SetTransform(TransformKind kind, const Matrix& m) override;
  Matrix GetTransform(TransformKind kind) const override;
  void SetFillMode(FillMode mode) override;
  void Clear(uint32_t argb) override;
  void BeginScene() override;
  void EndScene() override;
  bool Present() override;
  BufferHandle CreateVertexBuffer(size_t vertices) override;
  Vertex24* Lock(BufferHandle buffer) override;
  void Unlock(BufferHandle buffer) override;
  void UnlockRange(BufferHandle buffer, size_t first, size_t count) override;
  void ReleaseVertexBuffer(BufferHandle buffer) override;
  void SetStream(BufferHandle buffer) override;
  void DrawTriangles(uint32_t startVertex, uint32_t triangles) override;
  TextureHandle CreateTexture(int width, int height, TextureFormat format) override;
  bool UploadTexture(TextureHandle texture, const void* pixels) override;
  void ReleaseTexture(TextureHandle texture) override;
  void BindTexture(TextureHandle texture) override;
  void SetMipLevels(TextureHandle texture, int maxLevel) override;
  void SetBlending(bool on) override;

  // Names of the calls in order, for comparing sequences.
  std::vector<std::string> Ops() const;
  void Forget() { calls.clear(); }

  std::vector<Call> calls;
  std::vector<std::vector<Vertex24>> buffers{{}};  // index = handle
  struct Texture {
    int width = 0, height = 0;
    TextureFormat format = TextureFormat::R5G6B5;
    std::vector<uint8_t> pixels;
    bool live = false;
    int mipLevels = 0;
  };
  std::vector<Texture> textures{{}};
  Matrix transforms[3] = {Identity(), Identity(), Identity()};
  bool failBuffers = false, failTextures = false, failLock = false, failPresent = false;
  int width = 0, height = 0;
};

}  // namespace ruvik
