// Allocation bounds on damaged input. This binary counts every allocation
// made through operator new, so it runs on its own.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "allocation_counter.h"
#include "fixtures.h"
#include "test_util.h"
#include "trlevel.h"

namespace {

using namespace ruvik;

// Peak bytes allocated while loading `file` (whatever the outcome).
size_t PeakDuringLoad(const Bytes& file, const std::string& name) {
  return allocation::PeakDuring([&] {
    Ttrlevel l;
    try {
      LoadBytes(l, file, name);
    } catch (const LevelError&) {
    }
  });
}

TEST(Memory, DamagedCountsNeverAllocateFarBeyondTheFile) {
  // Every 32-bit word of small fixtures overwritten with large values: the
  // load may fail or read garbage, but stays within a small multiple of the
  // allowance for what a file cannot hold (16 MiB).
  constexpr size_t kLimit = 48u << 20;
  for (int code : {1, 2, 3, 5, 6, 7}) {
    const Bytes good = fixture::MakeLevel(code);
    const std::string name = fixture::FileName(code);
    const size_t start = code <= 2 ? 8 + 65536 : code <= 5 ? 1800 + 3 * 65536 : 4;
    size_t worst = 0;
    for (size_t at = start; at + 4 <= good.size(); at += 2) {
      for (uint32_t value : {0xFFFFFFFFu, 0x00FFFFFFu}) {
        Bytes bad = good;
        std::memcpy(bad.data() + at, &value, 4);
        worst = std::max(worst, PeakDuringLoad(bad, name));
      }
    }
    EXPECT_LT(worst, kLimit + 32 * good.size()) << "code " << code;
  }
}

TEST(Memory, AStatedInflatedSizeIsNotTrusted) {
  // A megabyte of noise compresses to about a megabyte; a chunk header may
  // claim 900 MB for it (a stream that long could in principle inflate to 1 GB).
  std::mt19937 rng(3);
  Bytes noise(1 << 20);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  const Bytes packed = CompressBuffer(noise.data(), noise.size());
  Bytes out;
  const size_t peak = allocation::PeakDuring([&] {
    EXPECT_TRUE(InflateBuffer(packed.data(), packed.size(), 900u << 20, out));
  });
  EXPECT_EQ(out, noise);
  EXPECT_LT(peak, size_t(100) << 20);
}

TEST(Memory, RandomKilobyteFilesStaySmall) {
  std::mt19937 rng(7);
  size_t worst = 0;
  for (int i = 0; i < 3000; ++i) {
    Bytes file(1024);
    for (auto& b : file) b = static_cast<uint8_t>(rng());
    const uint32_t signatures[] = {0x20, 0x2D, 0xFF180038, 0x00345254};
    std::memcpy(file.data(), &signatures[i % 4], 4);
    const char* names[] = {"r.phd", "r.tr2", "r.tr2", i % 8 < 4 ? "r.tr4" : "r.trc"};
    worst = std::max(worst, PeakDuringLoad(file, names[i % 4]));
  }
  EXPECT_LT(worst, size_t(40) << 20);
}

}  // namespace
