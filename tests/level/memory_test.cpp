// Allocation bounds on damaged input. This binary counts every allocation
// made through operator new, so it runs on its own.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "level/trlevel.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fixtures.h"
#include "tests/support/fixtures_damage.h"
#include "tests/support/test_util.h"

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
  // load may fail or read garbage, but stays within the load's allocation
  // budget (16 MiB + 16 bytes per file byte) and the file itself.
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

TEST(Memory, OverlappingTrcRoomsCannotMultiplyTheFile) {
  // TRC rooms state their own size; with size 0 each room starts 8 bytes
  // after the last and reads the same bytes again. Every count then fits in
  // what is left of the file, over and over: 100 lights, 100 portals and 100
  // layers per room, for 15 000 rooms of a 1 MB file.
  fixture::Options o;
  o.textiles = 0;
  o.rooms = 1;
  Bytes file = fixture::MakeLevel(7, o);
  const size_t room =
      std::search(file.begin(), file.end(), std::begin("XELA"), std::end("XELA") - 1) -
      file.begin();
  ASSERT_LT(room, file.size());
  const uint32_t rooms = 15000;
  std::memcpy(file.data() + room - 4, &rooms, 4);
  file.resize(room);
  for (size_t i = 0; i < (1u << 20); ++i) file.push_back(i % 8 == 0 ? 100 : 0);
  const size_t peak = PeakDuringLoad(file, "overlap.trc");
  EXPECT_LT(peak, size_t(64) << 20);
}

TEST(Memory, AStatedInflatedSizeIsNotTrusted) {
  // A megabyte of noise compresses to about a megabyte; a chunk header may
  // claim 900 MB for it (a stream that long could in principle inflate to 1 GB).
  std::mt19937 rng(3);
  Bytes noise(1 << 20);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  const Bytes packed = CompressBuffer(noise.data(), noise.size());
  Bytes out;
  const size_t peak = allocation::PeakDuring(
      [&] { EXPECT_TRUE(InflateBuffer(packed.data(), packed.size(), 900u << 20, out)); });
  EXPECT_EQ(out, noise);
  EXPECT_LT(peak, size_t(100) << 20);
}

TEST(Memory, AChunkStatedFarAboveItsLengthGrowsOnlyWithItsData) {
  // A damaged chunk whose size field claims 60 times its length: the first
  // allocation stays near 16 times the stream, not the stated size.
  std::mt19937 rng(5);
  Bytes noise(256 << 10);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  Bytes packed = CompressBuffer(noise.data(), noise.size());
  packed.back() ^= 0xFF;  // a wrong checksum: the one-shot inflate refuses it
  Bytes out;
  const size_t claimed = 60 * packed.size();
  const size_t peak = allocation::PeakDuring(
      [&] { EXPECT_FALSE(InflateBuffer(packed.data(), packed.size(), claimed, out)); });
  EXPECT_LT(peak, kPlausibleRatio * packed.size() + (size_t(2) << 20));
  EXPECT_LT(peak, claimed);

  // A real chunk of that ratio (an empty texture page compresses to almost
  // nothing) still inflates whole, its size stated correctly.
  const Bytes zeros(8 << 20, 0);
  const Bytes small = CompressBuffer(zeros.data(), zeros.size());
  ASSERT_GT(zeros.size(), kPlausibleRatio * small.size() + (size_t(1) << 20));
  EXPECT_TRUE(InflateBuffer(small.data(), small.size(), zeros.size(), out));
  EXPECT_EQ(out, zeros);
}

// Peak bytes allocated while loading `file`, and the error that ended it.
size_t PeakOfRefusedLoad(const Bytes& file, const std::string& name, std::string& error) {
  return allocation::PeakDuring([&] {
    Ttrlevel l;
    try {
      LoadBytes(l, file, name);
    } catch (const LevelError& e) {
      error = e.what();
    }
  });
}

TEST(Memory, AChunkStatedSmallStopsAtTheBoundAndAllocatesNothingBeyond) {
  // The 32-bit textile chunk states 5000 bytes; its stream holds 256 MiB
  // and a byte of zeros. It is counted, not held: refused as damaged.
  const Bytes file = fixture::WithChunkStream(fixture::MakeLevel(kTR4), 0, 5000,
                                              fixture::ZeroStream(kMaxInflatedContent + 1));
  std::string error;
  const size_t peak = PeakOfRefusedLoad(file, "zeros.tr4", error);
  EXPECT_NE(error.find("inflate to more than 256 MiB"), std::string::npos) << error;
  EXPECT_LT(peak, 8 * file.size() + (size_t(8) << 20));
}

TEST(Memory, ChunksStatingMoreThanTheBoundAreRefusedBeforeInflating) {
  // Three textile chunks that each state and hold 255 MiB of zeros.
  const Bytes file = fixture::WithZeroTextileChunks(fixture::MakeLevel(kTR4), 255u << 20);
  std::string error;
  const size_t peak = PeakOfRefusedLoad(file, "zeros.tr4", error);
  EXPECT_NE(error.find("compressed chunks state"), std::string::npos) << error;
  EXPECT_LT(peak, 4 * file.size() + (size_t(1) << 20));
}

TEST(Memory, TheChunksOfOneLevelShareTheBound) {
  // One chunk states and holds 160 MiB, the next states 1000 bytes and
  // holds 100 MiB: together past the bound, refused while inflating, with
  // never more than the bound held.
  Bytes file = fixture::WithChunkStream(fixture::MakeLevel(kTR4), 0, 160u << 20,
                                        fixture::ZeroStream(160u << 20));
  file = fixture::WithChunkStream(file, 1, 1000, fixture::ZeroStream(100u << 20));
  std::string error;
  const size_t peak = PeakOfRefusedLoad(file, "zeros.tr4", error);
  EXPECT_NE(error.find("inflate to more than 256 MiB"), std::string::npos) << error;
  EXPECT_LT(peak, static_cast<size_t>(1.2 * double(kMaxInflatedContent + file.size())));
}

TEST(Memory, AContainerInflatesNoFurtherThanItStates) {
  // A container stating 1 MiB whose stream goes on to 64 MiB of zeros.
  const Bytes file = fixture::MakeZeroContainer(1u << 20, 64u << 20);
  TZfile f;
  const size_t peak = allocation::PeakDuring([&] { f.OpenMemory(file.data(), file.size()); });
  EXPECT_EQ(f.Size(), 1u << 20);
  EXPECT_TRUE(f.containerOverrun);
  EXPECT_LT(peak, 2 * file.size() + (size_t(2) << 20));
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
