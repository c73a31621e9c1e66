#include "level/zfile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "level/messages.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

Bytes Sample(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 31) ^ (i >> 7));
  return b;
}

TEST(Compression, RoundTripWhateverTheExpectedSize) {
  for (size_t n : {size_t(0), size_t(1), size_t(300), size_t(200000)}) {
    SCOPED_TRACE(n);
    const Bytes plain = Sample(n);
    const Bytes packed = CompressBuffer(plain.data(), plain.size());
    EXPECT_EQ(fixture::Inflate(packed.data(), packed.size(), n + 1), plain);  // plain zlib stream
    // Exact, absent, too small and absurd expected sizes all give the data.
    for (size_t expected : {n, size_t(0), size_t(1), size_t(0xFFFFFFF0)}) {
      Bytes out;
      EXPECT_TRUE(InflateBuffer(packed.data(), packed.size(), expected, out));
      EXPECT_EQ(out, plain);
    }
  }
}

TEST(Compression, IncompressibleDataGrowsTheOutput) {
  Bytes noise(100000);
  uint32_t x = 12345;
  for (auto& b : noise) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
  const Bytes packed = CompressBuffer(noise.data(), noise.size());
  Bytes out;
  ASSERT_TRUE(InflateBuffer(packed.data(), packed.size(), 0, out));
  EXPECT_EQ(out, noise);
}

TEST(Compression, DamagedStreamsKeepWhatWasInflated) {
  const Bytes plain = Sample(100000);
  Bytes packed = CompressBuffer(plain.data(), plain.size());
  Bytes out;
  // Truncated stream: false, a prefix of the data.
  EXPECT_FALSE(InflateBuffer(packed.data(), packed.size() / 2, 0, out));
  EXPECT_LT(out.size(), plain.size());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin()));
  // Garbage: false, nothing past the output limit.
  Bytes garbage(64, 0xAB);
  EXPECT_FALSE(InflateBuffer(garbage.data(), garbage.size(), 1 << 30, out));
  EXPECT_LE(out.size(), MaxInflatedSize(garbage.size()));
  EXPECT_FALSE(InflateBuffer(nullptr, 0, 0, out));
}

// Damage of every kind gives the same result whether the stated size is
// right (one-shot inflate first) or absent (streaming only): false, and
// what zlib produced before the damage.
TEST(Compression, DamageGivesTheSameResultWithOrWithoutTheStatedSize) {
  const Bytes plain = Sample(200000);
  const Bytes packed = CompressBuffer(plain.data(), plain.size());
  struct Case {
    const char* what;
    size_t at;      // byte to flip (0: none)
    size_t length;  // bytes of the stream given
  };
  const Case cases[] = {
      {"flipped byte in the data", packed.size() / 2, packed.size()},
      {"flipped checksum byte", packed.size() - 1, packed.size()},
      {"truncated", 0, packed.size() / 3},
      {"checksum missing", 0, packed.size() - 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = packed;
    if (c.at) damaged[c.at] ^= 0x55;
    Bytes withSize, withoutSize;
    EXPECT_FALSE(InflateBuffer(damaged.data(), c.length, plain.size(), withSize));
    EXPECT_FALSE(InflateBuffer(damaged.data(), c.length, 0, withoutSize));
    EXPECT_EQ(withSize, withoutSize);
    EXPECT_LE(withSize.size(), plain.size());
  }
  // A wrong checksum is found after all the data came out.
  Bytes badSum = packed;
  badSum.back() ^= 1;
  Bytes out;
  EXPECT_FALSE(InflateBuffer(badSum.data(), badSum.size(), plain.size(), out));
  EXPECT_EQ(out, plain);
}

TEST(Compression, StatedSizeAboveTheDataAndBytesAfterTheStream) {
  const Bytes plain = Sample(70000);
  Bytes packed = CompressBuffer(plain.data(), plain.size());
  packed.insert(packed.end(), 100, 0xEE);  // not part of the stream
  for (size_t expected : {plain.size(), plain.size() + 1, plain.size() * 3}) {
    SCOPED_TRACE(expected);
    Bytes out;
    EXPECT_TRUE(InflateBuffer(packed.data(), packed.size(), expected, out));
    EXPECT_EQ(out, plain);
  }
}

// What the game's zlib reads: a zlib header for a 32 KiB window without a
// preset dictionary, and the Adler-32 of the data, most significant byte first.
TEST(Compression, WritesTheZlibStreamTheGameReads) {
  for (size_t n : {size_t(0), size_t(17), size_t(300000)}) {
    SCOPED_TRACE(n);
    const Bytes plain = Sample(n);
    const Bytes packed = CompressBuffer(plain.data(), plain.size());
    ASSERT_GE(packed.size(), 6u);
    EXPECT_EQ(packed[0], 0x78);  // deflate, 32 KiB window
    EXPECT_EQ((packed[0] * 256 + packed[1]) % 31, 0);
    EXPECT_EQ(packed[1] & 0x20, 0);  // no preset dictionary
    const uLong sum = adler32(adler32(0, nullptr, 0), plain.data(), static_cast<uInt>(n));
    const size_t t = packed.size() - 4;
    EXPECT_EQ(uLong(packed[t]) << 24 | uLong(packed[t + 1]) << 16 | uLong(packed[t + 2]) << 8 |
                  packed[t + 3],
              sum);
    // zlib's own streaming inflate reads it to its end.
    z_stream zs{};
    ASSERT_EQ(inflateInit(&zs), Z_OK);
    Bytes out(n + 1);
    zs.next_in = const_cast<Bytef*>(packed.data());
    zs.avail_in = static_cast<uInt>(packed.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(zs.total_out, n);
    EXPECT_EQ(zs.avail_in, 0u);
    inflateEnd(&zs);
    out.resize(n);
    EXPECT_EQ(out, plain);
  }
}

TEST(Compression, InflateStopsAtTheLimit) {
  const Bytes zeros(100000, 0);
  const Bytes packed = CompressBuffer(zeros.data(), zeros.size());
  struct Case {
    size_t expected, limit;
    InflateResult result;
  };
  const Case cases[] = {
      {zeros.size(), zeros.size(), InflateResult::kOk},
      {0, zeros.size(), InflateResult::kOk},
      {zeros.size(), zeros.size() - 1, InflateResult::kTooLarge},
      {0, zeros.size() - 1, InflateResult::kTooLarge},
      {1000, 5000, InflateResult::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expected << " " << c.limit);
    Bytes out;
    EXPECT_EQ(InflateBounded(packed.data(), packed.size(), c.expected, c.limit, out), c.result);
    EXPECT_LE(out.size(), c.limit);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; }));
    if (c.result == InflateResult::kOk) {
      EXPECT_EQ(out.size(), zeros.size());
    }
  }
}

TEST(ZFile, ReadsStopAtTheEndAndSeekClamps) {
  TZfile f;
  const Bytes data = {1, 2, 3, 4, 5};
  f.OpenMemory(data.data(), data.size());
  uint8_t buf[8] = {};
  EXPECT_EQ(f.Read(buf, 3), 3u);
  EXPECT_EQ(f.Read(buf, 8), 2u);
  EXPECT_EQ(buf[1], 5);
  EXPECT_EQ(f.Read(buf, 1), 0u);
  f.Seek(1000);
  EXPECT_EQ(f.Position(), 5u);
  f.OpenWrite();
  f.Write(data.data(), 5);
  f.Seek(1);
  f.Write(data.data(), 1);
  EXPECT_EQ(f.Size(), 5u);
  EXPECT_EQ(f.Data()[1], 1);
}

TEST(ZFile, ContainerIsInflatedAndWrittenBack) {
  TempDir dir;
  const std::string path = dir.path + "/level.phd";
  const Bytes plain = Sample(5000);
  WriteFile(path, fixture::MakeZlibContainer(plain));
  TZfile f;
  f.Assign(path);
  EXPECT_EQ(f.OpenRead(1), plain.size());
  EXPECT_TRUE(f.wasContainer);
  EXPECT_EQ(Bytes(f.Data(), f.Data() + f.Size()), plain);
  f.Close(true);
  // Written back as a container again, with the same content.
  TZfile g;
  g.Assign(path);
  g.OpenRead(1);
  EXPECT_TRUE(g.wasContainer);
  EXPECT_EQ(Bytes(g.Data(), g.Data() + g.Size()), plain);
}

TEST(ZFile, DamagedContainerReportsTheZlibError) {
  std::vector<std::string> messages;
  SetMessageHandler([&](const std::string& m) { messages.push_back(m); });
  Bytes file = fixture::MakeZlibContainer(Sample(5000));
  file.resize(file.size() / 2);
  TZfile f;
  f.OpenMemory(file.data(), file.size());
  SetMessageHandler(nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Zlib Error, your compressed data has errors!");
  EXPECT_LT(f.Size(), 5000u);
  // 12 bytes or fewer are never taken for a container.
  const Bytes shortFile = {'Z', 'L', 'I', 'B', 0, 0, 0, 0, 0, 0, 0, 0};
  f.OpenMemory(shortFile.data(), shortFile.size());
  EXPECT_FALSE(f.wasContainer);
  EXPECT_EQ(f.Size(), 12u);
}

// A container inflates at most to the size it states: a stream that goes on
// past it (here with zeros) is damage, and only the stated bytes are held.
// One that states no size stops with an error at the bound, and one that
// states more than the bound is refused before anything is inflated.
TEST(ZFile, ContainerInflatesNoFurtherThanItStatesNorThanAnyLevelExtends) {
  const size_t small = (3 << 20) + 5;
  const Bytes fine = fixture::MakeZeroContainer(static_cast<uint32_t>(small), small);
  TZfile g;
  g.OpenMemory(fine.data(), fine.size());
  EXPECT_EQ(g.Size(), small);
  EXPECT_TRUE(g.wasContainer);
  EXPECT_FALSE(g.containerDamaged);

  const Bytes longer = fixture::MakeZeroContainer(5000, small);
  g.OpenMemory(longer.data(), longer.size());
  EXPECT_EQ(g.Size(), 5000u);
  EXPECT_TRUE(g.containerDamaged);
  EXPECT_TRUE(g.containerOverrun);

  struct Case {
    uint32_t stated;
    uint64_t zeros;
    const char* says;
  };
  for (const Case& c : {Case{0, kMaxInflatedContent + 1, "inflates to more than 256 MiB,"},
                        Case{0xFFFFFFF0u, 5000, "(it states 4294967280 bytes)"}}) {
    const Bytes file = fixture::MakeZeroContainer(c.stated, c.zeros);
    try {
      g.OpenMemory(file.data(), file.size());  // over content already held
      FAIL() << "no error";
    } catch (const ZlibError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_EQ(g.Size(), 0u);
    EXPECT_EQ(g.Position(), 0u);
  }
}

}  // namespace
