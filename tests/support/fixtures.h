// Small level files laid out byte by byte from the file layouts, without the
// project's writer, so that a reader fault is not mirrored by a writer fault.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

struct Options {
  int rooms = 2;
  // Textiles of the file (0 makes the small seeds of the fuzzer).
  int textiles = 1;
  // TRC: triangle count of each layer of every room (a sum that is odd puts
  // two padding bytes before the vertices). Empty: rooms without layers.
  std::vector<int> trcLayerTriangles = {3, 4};
  // TR4: the level-editor sound map (2048 bytes) instead of the retail one.
  bool tr4EditorSoundMap = false;
  // TR4: bytes after the sample indices in the level data.
  int tr4Tail = 6;
  // TRC: bytes between the last section and the samples.
  int trcPadding = 6;
  // Bytes inserted after the room count (a layout no game uses).
  int junkAfterRoomCount = 0;
};

// The values every fixture holds, for the tests to compare with.
constexpr int kTextiles = 1;
constexpr int kVerticesPerRoom = 4;
constexpr int kSectorsZ = 2, kSectorsX = 3;
constexpr int kItems = 2;
constexpr int kObjectTextures = 3;
constexpr uint32_t kTr4Samples = 3;
constexpr uint32_t kTrcSamples = 2;
// The sample records after the sample count (TR4, TRC), or the sample data
// of the TR1 family.
constexpr int kSampleBytes = 30;
inline int32_t RoomX(int k) { return 1024 * k; }
inline int32_t RoomZ(int k) { return 2048 * k; }
inline int32_t RoomYTop(int k) { return -1024 - 256 * k; }
constexpr int32_t kRoomYBottom = 512;
inline int16_t RoomAlternate(int k) { return k == 0 ? 1 : -1; }
inline uint16_t RoomFlags(int k) { return static_cast<uint16_t>(0x0041 + k); }
inline int16_t ItemObjectId(int i) { return static_cast<int16_t>(10 + i); }
inline int32_t ItemX(int i) { return 1000 + i; }
inline uint16_t FloorDataWord(int i) { return static_cast<uint16_t>(0x8000 + i); }
constexpr int kFloorDataWords = 5;
// Palette entry i as the fixture writes it (before entry 0 becomes magenta).
inline uint8_t PaletteByte(int i) { return static_cast<uint8_t>(i * 3 + 1); }
// 8-bit textile byte i.
inline uint8_t TextileByte(size_t i) { return static_cast<uint8_t>(i * 7 + (i >> 8)); }

// A level file of generation `code` (1..7).
Bytes MakeLevel(int code, const Options& options = {});
// A name whose extension gives `code` for the signature of MakeLevel(code).
std::string FileName(int code);
// The whole-file "ZLIB" container around `plain`.
Bytes MakeZlibContainer(const Bytes& plain);
// A "ZLIB" container stating `statedSize` whose stream inflates to `zeros`
// zero bytes (made piece by piece, never held whole).
Bytes MakeZeroContainer(uint32_t statedSize, uint64_t zeros);
// Inflates one zlib stream (for tests that look inside TR4/TRC chunks).
Bytes Inflate(const uint8_t* data, size_t length, size_t expected);

// The level data chunk of a TR4 file: where it starts (its size fields),
// its compressed length, and its inflated content.
struct Tr4LevelChunk {
  size_t at = 0;
  uint32_t packed = 0;
  Bytes data;
};
Tr4LevelChunk FindTr4LevelData(const Bytes& file);

}  // namespace fixture
