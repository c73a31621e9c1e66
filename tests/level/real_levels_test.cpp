// Real level files beside the project (../shared/levels), when present.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>

#include "level/trlevel.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

// Declares `files` in the calling test and skips that test when the list is empty. GTEST_SKIP
// returns from the enclosing function, so the macro only works at the top of a test body.
#define REQUIRE_REAL_LEVELS(files)    \
  const auto files = AllRealLevels(); \
  if (files.empty()) GTEST_SKIP() << "no real levels in " << RUVIK_SHARED_LEVELS

// Extracts the TR4 level-data block located by the fixture helper, so original and saved files can
// be compared on that block alone.
Bytes Tr4LevelData(const Bytes& f) { return fixture::FindTr4LevelData(f).data; }

TEST(RealLevels, EveryFileLoadsAndSavesBack) {
  REQUIRE_REAL_LEVELS(files);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Ttrlevel l;
    ASSERT_EQ(l.Load(path), 0);
    const Bytes file = ReadFile(path);
    const std::string name = std::filesystem::path(path).filename();
    const Bytes saved = l.SaveToMemory(name);
    // Codes up to kTR3 must save byte for byte. Later codes are checked by reloading the save and
    // comparing its content with the first load.
    if (l.LevelVersion <= kTR3) {
      EXPECT_TRUE(saved == file) << "saved " << saved.size() << " bytes of " << file.size();
      continue;
    }
    Ttrlevel back;
    ASSERT_EQ(LoadBytes(back, saved, name), 0);
    // For TR4 the three textile chunks, the samples and the level-data block must match after the
    // reload.
    if (l.LevelVersion == kTR4) {
      EXPECT_TRUE(back.textiles32 == l.textiles32);
      EXPECT_TRUE(back.textiles16 == l.textiles16);
      EXPECT_TRUE(back.texturesMisc == l.texturesMisc);
      EXPECT_TRUE(back.SampleData == l.SampleData);
      EXPECT_EQ(back.numSamples, l.numSamples);
      EXPECT_TRUE(Tr4LevelData(saved) == Tr4LevelData(file));
    } else {
      // TRC rooms are rebuilt as one layer: the merged rooms and every
      // section stay the same.
      ASSERT_EQ(back.numRooms, l.numRooms);
      for (size_t k = 0; k < l.rooms.size(); ++k) {
        const troom &p = l.rooms[k], &q = back.rooms[k];
        ASSERT_EQ(p.numVertices, q.numVertices) << k;
        ASSERT_EQ(p.numRectangles, q.numRectangles) << k;
        ASSERT_EQ(p.numTriangles, q.numTriangles) << k;
        ASSERT_EQ(p.numStatics, q.numStatics) << k;
        // Each SameBytes length is the count times the record size: 28 or 12 bytes per vertex, 12
        // per rectangle, 10 per triangle, 20 per static and 8 per sector.
        EXPECT_TRUE(SameBytes(p.vertices28.data(), q.vertices28.data(), p.numVertices * 28));
        EXPECT_TRUE(SameBytes(p.vertices12.data(), q.vertices12.data(), p.numVertices * 12));
        EXPECT_TRUE(SameBytes(p.rectangles12.data(), q.rectangles12.data(), p.numRectangles * 12));
        EXPECT_TRUE(SameBytes(p.triangles10.data(), q.triangles10.data(), p.numTriangles * 10));
        EXPECT_TRUE(SameBytes(p.statics20.data(), q.statics20.data(), p.numStatics * 20));
        EXPECT_TRUE(SameBytes(p.sectors.data(), q.sectors.data(), p.sectors.size() * 8));
        EXPECT_EQ(p.alternateRoom, q.alternateRoom);
        EXPECT_EQ(p.roomYTop, q.roomYTop);
        EXPECT_EQ(p.flags, q.flags);
      }
      EXPECT_TRUE(SameBytes(back.items2.data(), l.items2.data(), l.items2.size() * 24));
      EXPECT_TRUE(SameBytes(back.aiObjects.data(), l.aiObjects.data(), l.aiObjects.size() * 24));
      EXPECT_TRUE(back.floorData == l.floorData);
      EXPECT_TRUE(back.meshData == l.meshData);
      EXPECT_TRUE(back.frames == l.frames);
      EXPECT_TRUE(back.animCommands == l.animCommands);
      EXPECT_TRUE(back.overlaps == l.overlaps);
      EXPECT_TRUE(back.zones == l.zones);
      EXPECT_TRUE(back.SoundMap == l.SoundMap);
      EXPECT_TRUE(back.sampleIndices == l.sampleIndices);
      EXPECT_TRUE(back.trcPadding == l.trcPadding);
      EXPECT_TRUE(back.SampleData == l.SampleData);
      EXPECT_TRUE(SameBytes(back.objectTextures.data(), l.objectTextures.data(),
                            l.objectTextures.size() * sizeof(ObjectTexture)));
      // The 32-byte TRC header must come back unchanged after the save and reload.
      EXPECT_TRUE(SameBytes(back.trcHeader, l.trcHeader, 32));
      // A second save of the reloaded level is stable.
      EXPECT_TRUE(back.SaveToMemory(name) == saved);
    }
  }
}

// Checks facts every shipped file is expected to meet. No real file needs layout detection from
// content; in TR4 the sample index count equals the sample count; TRC padding is six 0xCD bytes;
// and each TRC room's float heights equal its integer ones.
TEST(RealLevels, WhatRealFilesHoldBeyondTheLayoutTables) {
  REQUIRE_REAL_LEVELS(files);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Ttrlevel l;
    ASSERT_EQ(l.Load(path), 0);
    EXPECT_FALSE(l.tr1LayoutFromContent);
    if (l.LevelVersion == kTR4) {
      // Retail 740-byte sound maps, level-editor 2048-byte ones; six tail bytes.
      EXPECT_TRUE(l.SoundMap.size() == 740 || l.SoundMap.size() == 2048);
      EXPECT_EQ(l.numSampleIndices, int32_t(l.numSamples));
      EXPECT_EQ(l.levelDataTail, Bytes(6, 0));
      if (path.find("Castigavi") != std::string::npos) {
        EXPECT_EQ(l.SoundMap.size(), 2048u);
      }
    }
    if (l.LevelVersion == kTRC) {
      EXPECT_EQ(l.trcPadding, Bytes(6, 0xCD));
      for (const troom& r : l.rooms) {
        float top, bottom;
        std::memcpy(&top, &r.roomYTop, 4);
        std::memcpy(&bottom, &r.roomYBottom, 4);
        EXPECT_EQ(top, float(r.yTop));
        EXPECT_EQ(bottom, float(r.yBottom));
      }
    }
  }
}

// Saved chunks are no larger than zlib's best compression makes them, so a
// save never grows a file against the zlib writer.
TEST(RealLevels, SavedChunksAreNoLargerThanZlibBest) {
  REQUIRE_REAL_LEVELS(files);
  for (const std::string& path : files) {
    Ttrlevel l;
    ASSERT_EQ(l.Load(path), 0);
    if (l.LevelVersion < kTR4) continue;
    SCOPED_TRACE(path);
    // Every chunk edited, so that every chunk is compressed afresh (an
    // unchanged chunk is written as it was read).
    for (Bytes* chunk : {&l.textiles32, &l.textiles16, &l.texturesMisc}) {
      // Flipping the first bit of each chunk forces the chunk to be compressed again; the flip is
      // skipped for empty chunks.
      if (!chunk->empty()) (*chunk)[0] ^= 1;
    }
    l.unusedHeader[0] ^= 1;  // TR4: the start of the level data
    const Bytes saved = l.SaveToMemory(std::filesystem::path(path).filename());
    size_t at = 10;  // signature and the three textile counts
    // TR4 is checked over four chunks (three textile chunks and the level data), TRC over three.
    const int chunks = l.LevelVersion == kTR4 ? 4 : 3;
    for (int k = 0; k < chunks; ++k) {
      SCOPED_TRACE(k);
      // Each chunk starts with its unpacked size, then its packed size, 4 bytes each, then the
      // packed bytes. For example, a chunk at offset 10 with a packed size of 5000 puts the next
      // header at 10 + 8 + 5000 = 5018.
      ASSERT_LE(at + 8, saved.size());
      uint32_t size, packed;
      std::memcpy(&size, saved.data() + at, 4);
      std::memcpy(&packed, saved.data() + at + 4, 4);
      ASSERT_LE(at + 8 + packed, saved.size());
      const Bytes plain = fixture::Inflate(saved.data() + at + 8, packed, size);
      ASSERT_EQ(plain.size(), size);
      // compressBound gives the worst-case buffer, and compress2 with Z_BEST_COMPRESSION shrinks
      // `best` to the size it actually produced. The saved chunk's packed size must not exceed
      // that size.
      uLongf best = compressBound(size);
      Bytes zlibBest(best);
      ASSERT_EQ(compress2(zlibBest.data(), &best, plain.data(), size, Z_BEST_COMPRESSION), Z_OK);
      EXPECT_LE(packed, best);
      at += 8 + packed;
    }
  }
}

}  // namespace
