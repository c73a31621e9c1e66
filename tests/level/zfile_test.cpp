#include "level/zfile.h"

#include <gtest/gtest.h>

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

}  // namespace
