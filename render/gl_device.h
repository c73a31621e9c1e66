// The OpenGL 3.3 core device, on whatever OpenGL context is current (a Qt
// window's, or one made with EGL without any display).
#pragma once

#include <memory>
#include <vector>

#include "render/device.h"

namespace ruvik {

// True when the window system can make an OpenGL 3.3 core context.
bool CreateDirect3D();

class GLDevice : public RenderDevice {
 public:
  // Needs an OpenGL 3.3 context current; false without one or when the
  // shaders cannot be made.
  bool Initialize();
  // Frees the GL objects (context current).
  void Release();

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

  // Pixel scale of the surface (device pixels per panel pixel).
  double pixelRatio = 1;
  // Filtering kept inside each face's texture rectangle (a geometry stage);
  // read by Initialize. Off only to measure what it costs.
  bool clampToFaces = true;

 private:
  using GLuint = unsigned int;
  using GLint = int;
  struct Buffer {
    GLuint id = 0;
    std::vector<Vertex24> shadow;
  };
  struct Texture {
    GLuint id = 0;
    int width = 0, height = 0;
    TextureFormat format = TextureFormat::R5G6B5;
    int mipLevels = 0;
  };
  void UploadMatrices();

  bool ready = false;
  GLuint program = 0, vao = 0;
  GLint worldLoc = -1, viewLoc = -1, projectionLoc = -1, texturedLoc = -1, blendedLoc = -1,
        mipLevelsLoc = -1;
  Matrix transforms[3] = {Identity(), Identity(), Identity()};
  std::vector<Buffer> buffers{Buffer{}};
  std::vector<Texture> textures{Texture{}};
  BufferHandle stream = 0;
};

}  // namespace ruvik
