#include "level/zfile.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "level/messages.h"
#include "level/safe_write.h"

namespace ruvik {

namespace {

constexpr size_t kMaxFileSize = std::numeric_limits<uint32_t>::max();

std::string ErrnoText(const std::string& what, const std::string& name) {
  return what + " \"" + name + "\": " + std::strerror(errno);
}

uint32_t ReadLE32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

size_t MaxInflatedSize(size_t length) {
  // deflate cannot do better than about 1032:1; the constant covers the
  // header and the smallest streams.
  return length * 1032 + 1024;
}

namespace {

// One compressor per level and one decompressor, kept for the thread's life:
// allocating them costs more than compressing a small chunk.
struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_compressor* Compressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> c(
      libdeflate_alloc_compressor(kCompressionLevel));
  return c.get();
}

libdeflate_decompressor* Decompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
      libdeflate_alloc_decompressor());
  return d.get();
}

// Asks for huge pages under the whole 2 MiB pages of a large buffer before it
// is first written: a multi-megabyte chunk then costs a few page faults
// instead of thousands. Only a hint; the kernel may ignore it.
void AdviseHugePages([[maybe_unused]] const uint8_t* data, [[maybe_unused]] size_t length) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + length) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// zlib's streaming inflate into `out` as sized: kOk when the stream ends
// within it, kTooLarge when it fills `out` and goes on, kDamaged on a zlib
// error or a stream that ends early. `out` is cut to the bytes produced.
// With `out` empty the bytes are only counted, through a small scratch
// buffer, up to `countLimit` + 1; `counted` then holds how many came.
InflateResult InflateInto(const uint8_t* source, size_t length, Bytes& out, size_t countLimit,
                          size_t& counted) {
  const bool counting = out.empty();
  Bytes scratch(counting ? size_t(256) << 10 : 0);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) {
    out.clear();
    return InflateResult::kDamaged;
  }
  zs.next_in = const_cast<Bytef*>(source);
  zs.avail_in = static_cast<uInt>(length);
  Bytes& target = counting ? scratch : out;
  zs.next_out = target.data();
  zs.avail_out = static_cast<uInt>(target.size());
  InflateResult result = InflateResult::kDamaged;
  counted = 0;
  for (;;) {
    const int rc = inflate(&zs, Z_FINISH);
    const size_t produced = target.size() - zs.avail_out;
    if (rc == Z_STREAM_END) {
      counted += produced;
      result = counted > countLimit && counting ? InflateResult::kTooLarge : InflateResult::kOk;
      break;
    }
    const bool outputFull = zs.avail_out == 0;
    if ((rc != Z_OK && rc != Z_BUF_ERROR) || !outputFull) {  // damaged or truncated
      counted += produced;
      break;
    }
    if (!counting) {  // full, and the stream goes on
      result = InflateResult::kTooLarge;
      break;
    }
    counted += produced;
    if (counted > countLimit) {
      result = InflateResult::kTooLarge;
      break;
    }
    zs.next_out = scratch.data();
    zs.avail_out = static_cast<uInt>(scratch.size());
  }
  if (!counting) out.resize(zs.total_out);
  inflateEnd(&zs);
  return result;
}

}  // namespace

Bytes CompressBuffer(const uint8_t* source, size_t length) {
  if (length > kMaxFileSize) throw ZlibError("compress: buffer too large");
  libdeflate_compressor* c = Compressor();
  if (!c) throw ZlibError("compress: out of memory");
  Bytes out(libdeflate_zlib_compress_bound(c, length));
  const size_t produced = libdeflate_zlib_compress(c, source, length, out.data(), out.size());
  if (produced == 0) throw ZlibError("compress: the output does not fit its bound");
  out.resize(produced);
  return out;
}

InflateResult InflateBounded(const uint8_t* source, size_t length, size_t expected, size_t limit,
                             Bytes& out, bool keepPrefix) {
  out.clear();
  if (length > kMaxFileSize) return InflateResult::kDamaged;
  limit = std::min({limit, MaxInflatedSize(length), kMaxFileSize});
  // A stated size far beyond what level data inflates to is not trusted for
  // an allocation. Real chunks inflate to at most about 10 times their
  // length; with 16 the allocations of all chunks together stay within 16
  // times the file.
  const size_t plausible = length * kPlausibleRatio + (size_t(1) << 20);
  if (expected != 0 && expected <= limit && expected <= plausible) {
    // The usual case: the stated size is right and one call inflates all.
    if (libdeflate_decompressor* d = Decompressor()) {
      out.reserve(expected);
      AdviseHugePages(out.data(), expected);
      out.resize(expected);
      size_t produced = 0;
      if (libdeflate_zlib_decompress(d, source, length, out.data(), expected, &produced) ==
          LIBDEFLATE_SUCCESS) {
        out.resize(produced);
        return InflateResult::kOk;
      }
      out = Bytes();
    }
  }
  // No size, a size not trusted, a wrong one or a damaged stream: the stream
  // is inflated once only to count its bytes, then into a buffer of exactly
  // that many, so that nothing beyond what it holds (and the limit) is ever
  // allocated. A damaged stream gives what comes before the damage.
  size_t counted = 0;
  const InflateResult counting = InflateInto(source, length, out, limit, counted);
  if (counting == InflateResult::kTooLarge && !keepPrefix) return counting;
  const size_t size = std::min(counted, limit);
  if (size == 0) return counting;
  out.reserve(size);
  AdviseHugePages(out.data(), size);
  out.resize(size);
  // The same bytes again; the first pass tells how the stream ends (this
  // one stops where the buffer is full).
  size_t unused = 0;
  InflateInto(source, length, out, 0, unused);
  return counting;
}

bool InflateBuffer(const uint8_t* source, size_t length, size_t expected, Bytes& out) {
  return InflateBounded(source, length, expected, kMaxFileSize, out) == InflateResult::kOk;
}

void TZfile::Assign(const std::string& name) {
  fileName = name;
  wasContainer = false;
}

void TZfile::LoadContent(Bytes raw) {
  if (raw.size() > 12 && ReadLE32(raw.data()) == kContainerMagic) {
    const uint32_t compressed = ReadLE32(raw.data() + 4);
    const uint32_t uncompressed = ReadLE32(raw.data() + 8);
    const size_t available = std::min<size_t>(compressed, raw.size() - 12);
    containerStatedSize = uncompressed;
    auto tooLarge = [&](const std::string& why) {
      buffer = Bytes();
      size = capacity = position = 0;
      throw ZlibError("the \"ZLIB\" container inflates to more than " +
                      std::to_string(kMaxInflatedContent >> 20) + " MiB" + why +
                      ", more than any level file holds");
    };
    if (uncompressed > kMaxInflatedContent) {
      tooLarge(" (it states " + std::to_string(uncompressed) + " bytes)");
    }
    // At most the stated size (the bound when none is stated): a stream that
    // goes on past it is damage, and what it states is kept.
    const size_t limit = uncompressed != 0 ? uncompressed : kMaxInflatedContent;
    const InflateResult result =
        InflateBounded(raw.data() + 12, available, uncompressed, limit, buffer, uncompressed != 0);
    if (result == InflateResult::kTooLarge && uncompressed == 0) tooLarge("");
    containerOverrun = result == InflateResult::kTooLarge;
    containerDamaged =
        result != InflateResult::kOk || available < compressed || buffer.size() != uncompressed;
    if (containerDamaged) ShowMessage("Zlib Error, your compressed data has errors!");
    wasContainer = true;
  } else {
    buffer = std::move(raw);
    wasContainer = false;
    containerDamaged = containerOverrun = false;
  }
  size = capacity = static_cast<uint32_t>(buffer.size());
}

uint32_t TZfile::OpenRead(uint16_t element) {
  elementSize = element;
  position = 0;
  // Opened without waiting, so that a pipe or a device named as a level is
  // refused below instead of blocking the open.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw FileError(ErrnoText("cannot open", fileName));
  auto fail = [&](const std::string& why) {
    ::close(fd);
    throw FileError("cannot read \"" + fileName + "\": " + why);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) fail("it is a folder, not a level file");
  if (!S_ISREG(st.st_mode)) fail("not a regular file");
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kMaxFileSize) fail("larger than 4 GiB");
  Bytes raw(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < raw.size()) {
    const ssize_t n = ::read(fd, raw.data() + got, raw.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(std::strerror(errno));
    if (n == 0) fail("the file ended while it was read");
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (raw.size() > 12 && ReadLE32(raw.data()) == kContainerMagic) {
    LoadContent(std::move(raw));
  } else {
    buffer = std::move(raw);
    wasContainer = false;
    size = capacity = static_cast<uint32_t>(buffer.size());
  }
  return size;
}

void TZfile::OpenMemory(const uint8_t* data, size_t length) {
  elementSize = 1;
  position = 0;
  if (length > kMaxFileSize) throw FileError("buffer larger than 4 GiB");
  LoadContent(Bytes(data, data + length));
}

void TZfile::OpenWrite(uint16_t element) {
  elementSize = element;
  size = position = 0;
  buffer.assign(kGrowStep, 0);
  capacity = kGrowStep;
  wasContainer = false;
}

uint32_t TZfile::Read(void* destination, uint32_t count) {
  uint64_t want = uint64_t(count) * elementSize;
  uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(want, size - position));
  if (n) std::memcpy(destination, buffer.data() + position, n);
  position += n;
  return n;
}

void TZfile::Write(const void* source, uint32_t count) {
  uint64_t n = uint64_t(count) * elementSize;
  if (position + n > kMaxFileSize) throw FileError("level file would exceed 4 GiB");
  if (capacity - position < n) {
    capacity = static_cast<uint32_t>(std::min<uint64_t>(position + n + kGrowStep, kMaxFileSize));
    buffer.resize(capacity);
  }
  if (n) std::memcpy(buffer.data() + position, source, n);
  position += static_cast<uint32_t>(n);
  size = std::max(size, position);
}

void TZfile::Seek(uint32_t offset) { position = std::min(offset, size); }

void TZfile::WriteToDisk(const uint8_t* data, size_t length) const {
  ReplaceFile(fileName, data, length);
}

void TZfile::Close(bool writeBack) {
  Bytes content;
  content.swap(buffer);
  const uint32_t length = size;
  size = position = capacity = 0;
  if (!writeBack) return;
  if (wasContainer) {
    Bytes packed = CompressBuffer(content.data(), length);
    Bytes out(12 + packed.size());
    const uint32_t header[3] = {kContainerMagic, static_cast<uint32_t>(packed.size()), length};
    std::memcpy(out.data(), header, 12);
    std::memcpy(out.data() + 12, packed.data(), packed.size());
    WriteToDisk(out.data(), out.size());
  } else {
    WriteToDisk(content.data(), length);
  }
}

uint64_t ContentHash(const uint8_t* data, size_t length, uint64_t seed) {
  return XXH3_64bits_withSeed(data, length, seed);
}

}  // namespace ruvik
