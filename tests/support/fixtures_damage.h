// Damaged forms of the fixtures of fixtures.h, laid out byte by byte: the
// places of their size and count fields, and fields changed or chunks
// replaced as a damaged file would have them.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/fixtures.h"

namespace fixture {

// Where the fields of a fixture made with the default options stand.
// TR2 (code 3): the data size (in 16-bit words) of room 0.
size_t Tr2Room0DataWordsAt();
// TR4: the sample count (after the level data chunk).
size_t Tr4SampleCountAt(const Bytes& file);
// TRC: the level data size field (the compressed size field follows it).
size_t TrcLevelDataSizeAt(const Bytes& file);
// TRC: the sample count (at the end of the level data).
size_t TrcSampleCountAt(const Bytes& file);
// TRC: room 0's start, its layer count and layer 0's rectangle count.
size_t TrcRoom0At(const Bytes& file);
size_t TrcRoom0LayerCountAt(const Bytes& file);
size_t TrcRoom0Layer0RectanglesAt(const Bytes& file);

uint32_t Get32(const Bytes& file, size_t at);
void Put32(Bytes& file, size_t at, uint32_t value);
void Put16(Bytes& file, size_t at, uint16_t value);

// Where the size fields of textile chunk `k` (0: 32-bit, 1: 16-bit, 2:
// misc) of a TR4/TRC file stand, and its inflated content.
size_t ChunkAt(const Bytes& file, int k);
Bytes ChunkContent(const Bytes& file, int k);
// The file with chunk `k` holding `content` (compressed afresh, its size
// fields stating that content).
Bytes WithChunk(const Bytes& file, int k, const Bytes& content);
// One zlib stream of `zeros` zero bytes (made piece by piece).
Bytes ZeroStream(uint64_t zeros);
// The file with chunk `k` stating `stated` bytes and holding `stream`.
Bytes WithChunkStream(const Bytes& file, int k, uint32_t stated, const Bytes& stream);
// A TR4 file with its inflated level data replaced.
Bytes WithLevelData(const Bytes& file, const Bytes& level);
// A TR4 file whose three textile chunks each state and hold `zeros` zero
// bytes (streams made piece by piece, never held whole), and its level data
// and samples from `file`.
Bytes WithZeroTextileChunks(const Bytes& file, uint32_t zeros);

}  // namespace fixture
