#include "tests/support/fixtures_damage.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace fixture {

uint32_t Get32(const Bytes& file, size_t at) {
  uint32_t v;
  std::memcpy(&v, file.data() + at, 4);
  return v;
}

void Put32(Bytes& file, size_t at, uint32_t value) { std::memcpy(file.data() + at, &value, 4); }

void Put16(Bytes& file, size_t at, uint16_t value) { std::memcpy(file.data() + at, &value, 2); }

size_t Tr2Room0DataWordsAt() {
  // signature, palettes, textile count, textiles, unused word, room count,
  // then x, z, y bottom, y top of room 0
  return 4 + 768 + 1024 + 4 + size_t(kTextiles) * (65536 + 131072) + 4 + 2 + 16;
}

size_t ChunkAt(const Bytes& file, int k) {
  size_t at = 10;
  for (int i = 0; i < k; ++i) at += 8 + Get32(file, at + 4);
  return at;
}

Bytes ChunkContent(const Bytes& file, int k) {
  const size_t at = ChunkAt(file, k);
  return Inflate(file.data() + at + 8, Get32(file, at + 4), Get32(file, at));
}

namespace {

Bytes Deflate(const Bytes& plain) {
  uLongf len = compressBound(plain.size());
  Bytes out(len);
  if (compress2(out.data(), &len, plain.data(), plain.size(), 6) != Z_OK)
    throw std::runtime_error("fixture: compress2 failed");
  out.resize(len);
  return out;
}

// `file` with the chunk at `at` replaced by `stated`, a stream.
Bytes Replace(const Bytes& file, size_t at, uint32_t stated, const Bytes& stream) {
  Bytes out(file.begin(), file.begin() + at);
  out.resize(at + 8);
  Put32(out, at, stated);
  Put32(out, at + 4, static_cast<uint32_t>(stream.size()));
  out.insert(out.end(), stream.begin(), stream.end());
  out.insert(out.end(), file.begin() + at + 8 + Get32(file, at + 4), file.end());
  return out;
}

}  // namespace

Bytes WithChunk(const Bytes& file, int k, const Bytes& content) {
  return Replace(file, ChunkAt(file, k), static_cast<uint32_t>(content.size()), Deflate(content));
}

Bytes ZeroStream(uint64_t zeros) {
  const Bytes container = MakeZeroContainer(0, zeros);
  return Bytes(container.begin() + 12, container.end());
}

Bytes WithChunkStream(const Bytes& file, int k, uint32_t stated, const Bytes& stream) {
  return Replace(file, ChunkAt(file, k), stated, stream);
}

Bytes WithLevelData(const Bytes& file, const Bytes& level) { return WithChunk(file, 3, level); }

Bytes WithZeroTextileChunks(const Bytes& file, uint32_t zeros) {
  const Bytes stream = ZeroStream(zeros);
  Bytes out = file;
  for (int k = 0; k < 3; ++k) out = Replace(out, ChunkAt(out, k), zeros, stream);
  return out;
}

size_t Tr4SampleCountAt(const Bytes& file) {
  const size_t at = ChunkAt(file, 3);
  return at + 8 + Get32(file, at + 4);
}

size_t TrcLevelDataSizeAt(const Bytes& file) { return ChunkAt(file, 3) + 32; }

size_t TrcSampleCountAt(const Bytes& file) {
  const size_t at = TrcLevelDataSizeAt(file);
  return at + 8 + Get32(file, at);
}

size_t TrcRoom0At(const Bytes& file) {
  // the two size fields, the unused word and the room count
  return TrcLevelDataSizeAt(file) + 8 + 4 + 4;
}

size_t TrcRoom0LayerCountAt(const Bytes& file) { return TrcRoom0At(file) + 176; }

size_t TrcRoom0Layer0RectanglesAt(const Bytes& file) {
  // head, one light, one fog bulb, the sectors, the portal count and one
  // portal, the separator, one static; then the layer record
  const size_t layer =
      TrcRoom0At(file) + 216 + 88 + 36 + size_t(kSectorsZ) * kSectorsX * 8 + 2 + 32 + 2 + 20;
  return layer + 6;
}

}  // namespace fixture
