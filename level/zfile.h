// The in-memory level file: the whole file is held in one buffer, reads and
// writes move a cursor over it, and only opening and closing touch the disk.
// Also the two whole-buffer zlib operations the level chunks need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruvik {

using Bytes = std::vector<uint8_t>;

// Raised for operating-system failures while opening, reading or writing a file.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised for zlib failures while compressing, and for a "ZLIB" container
// that inflates beyond any level file.
class ZlibError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// libdeflate level of saved chunks: the lowest whose chunks are no larger
// than zlib's best compression made them (level 9 makes the small textures
// chunk 4-6 % larger).
constexpr int kCompressionLevel = 10;

// The most a "ZLIB" container, or the compressed chunks of one level
// together, may inflate to: more than ten times the largest level file of any
// of the games, with its chunks inflated.
constexpr size_t kMaxInflatedContent = size_t(256) << 20;

// Compresses a whole buffer into one zlib stream (header and Adler-32
// trailer). Throws ZlibError.
Bytes CompressBuffer(const uint8_t* source, size_t length);

enum class InflateResult {
  kOk,
  kDamaged,   // a zlib error or a truncated stream
  kTooLarge,  // the stream goes on past the limit
};

// Inflates one zlib stream into at most `limit` bytes. `expected` is the
// stated inflated size: when it is right the stream is inflated in one call;
// when it is wrong, absurd or 0, the stream is first inflated only to count
// its bytes and then into a buffer of exactly that size, so that no more is
// allocated than the stream holds (nor more than `limit`). On a damaged
// stream `out` holds what was produced before the damage. kTooLarge: the
// stream goes on past `limit`; `out` then holds its first `limit` bytes when
// `keepPrefix`, else nothing.
InflateResult InflateBounded(const uint8_t* source, size_t length, size_t expected, size_t limit,
                             Bytes& out, bool keepPrefix = false);

// InflateBounded without a limit of its own. Returns false on a zlib error.
bool InflateBuffer(const uint8_t* source, size_t length, size_t expected, Bytes& out);

// The largest ratio of stated to compressed size that a chunk's one-shot
// inflate trusts for its first allocation; beyond it the output grows with
// the data (a correct but unusual chunk still inflates, only more slowly).
constexpr size_t kPlausibleRatio = 16;

// Largest output one zlib stream of `length` bytes can inflate to.
size_t MaxInflatedSize(size_t length);

// A 64-bit hash of a buffer's content (XXH3), to tell whether it changed.
uint64_t ContentHash(const uint8_t* data, size_t length, uint64_t seed = 0);

// A compressed chunk as the file held it. The writer writes the stream again
// while the content it inflated to still has `contentHash` and `contentSize`;
// a chunk whose content changed (or that did not inflate cleanly) is
// compressed afresh. The stream is not copied: it stays in the file's bytes,
// which the chunks of one level share.
struct PackedChunk {
  std::shared_ptr<const Bytes> file;  // the bytes the stream lies in; null: compress afresh
  size_t offset = 0;                  // where the stream starts in `file`
  size_t length = 0;                  // the stream's length
  uint32_t statedSize = 0;            // the chunk's uncompressed size field as read
  uint64_t contentSize = 0;
  uint64_t contentHash = 0;

  bool Held() const { return file && length != 0 && offset + length <= file->size(); }
  const uint8_t* Stream() const { return Held() ? file->data() + offset : nullptr; }
  size_t StreamSize() const { return Held() ? length : 0; }
  bool Matches(const uint8_t* data, size_t size) const {
    return Held() && size == contentSize && ContentHash(data, size) == contentHash;
  }
};

class TZfile {
 public:
  static constexpr uint32_t kContainerMagic = 0x42494C5A;  // "ZLIB"
  static constexpr size_t kGrowStep = 0x40000;

  TZfile() = default;
  TZfile(const TZfile&) = delete;
  TZfile& operator=(const TZfile&) = delete;

  void Assign(const std::string& fileName);
  // Loads the whole file (inflating a "ZLIB" container); returns its size.
  uint32_t OpenRead(uint16_t elementSize = 1);
  // Starts an empty buffer; nothing reaches the disk before Close(true).
  void OpenWrite(uint16_t elementSize = 1);
  // Opens over bytes already in memory (used by tests, the fuzzer and benchmarks).
  void OpenMemory(const uint8_t* data, size_t length);

  // Copies at most what is left; returns the bytes delivered.
  uint32_t Read(void* destination, uint32_t count);
  void Write(const void* source, uint32_t count);
  void Seek(uint32_t offset);
  uint32_t Position() const { return position; }
  uint32_t Size() const { return size; }
  uint32_t Remaining() const { return size - position; }
  // Direct access to the content, for the reader's bulk copies.
  const uint8_t* Data() const { return buffer.data(); }
  // When writing back, the file is replaced safely by ReplaceFile
  // (level/safe_write.h). Throws FileError.
  void Close(bool writeBack);

  std::string fileName;
  bool wasContainer = false;
  // A "ZLIB" container whose stream did not inflate to the size it states.
  bool containerDamaged = false;
  // ... because its stream goes on past the size it states (only that much is held).
  bool containerOverrun = false;
  uint32_t containerStatedSize = 0;
  Bytes buffer;
  uint32_t capacity = 0;
  uint32_t size = 0;
  uint32_t position = 0;
  uint16_t elementSize = 1;

 private:
  void LoadContent(Bytes raw);
  void WriteToDisk(const uint8_t* data, size_t length) const;
};

}  // namespace ruvik
