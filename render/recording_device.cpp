/*
 * Implements the render device without a GPU. Every call appends a Call with its name and numeric
 * arguments, so a test can check the order of calls through Ops. It also keeps enough state to
 * answer: transforms for GetTransform, vertex storage for Lock, and texture sizes and pixels for
 * UploadTexture. The fail flags make chosen calls fail, so callers' error paths can be exercised.
 */
#include <cstring>

#include "render/device.h"

namespace ruvik {

// 3 bytes for R8G8B8, 4 for A8R8G8B8, and 2 for every other format.
int BytesPerPixel(TextureFormat f) {
  switch (f) {
    case TextureFormat::R8G8B8:
      return 3;
    case TextureFormat::A8R8G8B8:
      return 4;
    default:
      return 2;
  }
}

void RecordingDevice::SetSurfaceSize(int w, int h) {
  width = w;
  height = h;
  // Arguments are stored as doubles, which hold these ints and 32-bit colours exactly.
  calls.push_back({"SetSurfaceSize", {double(w), double(h)}});
}
void RecordingDevice::SetDefaultStates() { calls.push_back({"SetDefaultStates", {}}); }
void RecordingDevice::SetTransform(TransformKind k, const Matrix& m) {
  transforms[int(k)] = m;
  calls.push_back({"SetTransform", {double(int(k))}});
}
Matrix RecordingDevice::GetTransform(TransformKind k) const { return transforms[int(k)]; }
void RecordingDevice::SetFillMode(FillMode m) {
  calls.push_back({"SetFillMode", {double(uint32_t(m))}});
}
void RecordingDevice::Clear(uint32_t argb) { calls.push_back({"Clear", {double(argb)}}); }
void RecordingDevice::BeginScene() { calls.push_back({"BeginScene", {}}); }
void RecordingDevice::EndScene() { calls.push_back({"EndScene", {}}); }
bool RecordingDevice::Present() {
  calls.push_back({"Present", {}});
  return !failPresent;
}
BufferHandle RecordingDevice::CreateVertexBuffer(size_t n) {
  calls.push_back({"CreateVertexBuffer", {double(n)}});
  // A forced failure is still recorded but returns handle 0 and stores nothing.
  if (failBuffers) return 0;
  // Each buffer is a vector of n vertices, and its handle is its index.
  buffers.emplace_back(n);
  return static_cast<BufferHandle>(buffers.size() - 1);
}
Vertex24* RecordingDevice::Lock(BufferHandle b) {
  calls.push_back({"Lock", {double(b)}});
  // Handle 0, an out-of-range handle or failLock gives null.
  if (failLock || b == 0 || b >= buffers.size()) return nullptr;
  return buffers[b].data();
}
void RecordingDevice::Unlock(BufferHandle b) { calls.push_back({"Unlock", {double(b)}}); }
void RecordingDevice::UnlockRange(BufferHandle b, size_t first, size_t count) {
  calls.push_back({"UnlockRange", {double(b), double(first), double(count)}});
}
void RecordingDevice::ReleaseVertexBuffer(BufferHandle b) {
  calls.push_back({"ReleaseVertexBuffer", {double(b)}});
  // Only the storage is cleared; the slot stays, so later handles keep their indices.
  if (b && b < buffers.size()) buffers[b].clear();
}
void RecordingDevice::SetStream(BufferHandle b) { calls.push_back({"SetStream", {double(b)}}); }
void RecordingDevice::DrawTriangles(uint32_t start, uint32_t n) {
  calls.push_back({"DrawTriangles", {double(start), double(n)}});
}
TextureHandle RecordingDevice::CreateTexture(int w, int h, TextureFormat f) {
  calls.push_back({"CreateTexture", {double(w), double(h), double(uint32_t(f))}});
  // Sizes of zero or less fail the same way as failTextures, returning 0 after the call is
  // recorded.
  if (failTextures || w <= 0 || h <= 0) return 0;
  textures.push_back({w, h, f, {}, true});
  return static_cast<TextureHandle>(textures.size() - 1);
}
bool RecordingDevice::UploadTexture(TextureHandle t, const void* pixels) {
  calls.push_back({"UploadTexture", {double(t)}});
  // Handle 0, an unknown handle or a released texture is refused.
  if (t == 0 || t >= textures.size() || !textures[t].live) return false;
  Texture& x = textures[t];
  // The copy is width times height times bytes per pixel: 4 x 2 in A8R8G8B8 is 32 bytes, and
  // pixels must hold that many.
  const size_t n = size_t(x.width) * x.height * BytesPerPixel(x.format);
  x.pixels.assign(static_cast<const uint8_t*>(pixels), static_cast<const uint8_t*>(pixels) + n);
  return true;
}
void RecordingDevice::ReleaseTexture(TextureHandle t) {
  calls.push_back({"ReleaseTexture", {double(t)}});
  // The texture is only marked dead, so its handle is not reused and later uploads to it fail.
  if (t && t < textures.size()) textures[t].live = false;
}
void RecordingDevice::SetMipLevels(TextureHandle t, int maxLevel) {
  calls.push_back({"SetMipLevels", {double(t), double(maxLevel)}});
  // Unlike the other texture calls, this one has no liveness or zero-handle check.
  if (t < textures.size()) textures[t].mipLevels = maxLevel;
}

void RecordingDevice::SetBlending(bool on) { calls.push_back({"SetBlending", {on ? 1.0 : 0.0}}); }

void RecordingDevice::BindTexture(TextureHandle t) {
  calls.push_back({"BindTexture", {double(t)}});
}

std::vector<std::string> RecordingDevice::Ops() const {
  std::vector<std::string> ops;
  // Only the names are kept, in call order.
  for (const Call& c : calls) ops.push_back(c.op);
  return ops;
}

}  // namespace ruvik
