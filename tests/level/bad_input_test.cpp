#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "level/trlevel.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

// Loads `file`; returns the status, or -1 for a LevelError.
int TryLoad(const Bytes& file, const std::string& name, std::string* error = nullptr) {
  Ttrlevel l;
  try {
    return LoadBytes(l, file, name);
  } catch (const LevelError& e) {
    if (error) *error = e.what();
    return -1;
  }
}

class Truncation : public ::testing::TestWithParam<int> {};

TEST_P(Truncation, EveryTruncationLoadsWithStatusZero) {
  // A file cut anywhere still loads: the records past the cut stay zero.
  const int code = GetParam();
  const Bytes full = fixture::MakeLevel(code);
  const std::string name = fixture::FileName(code);
  // Within the (large, flat) 8/16-bit textiles of TR1-TR3 a stride is enough.
  const size_t textilesEnd = code <= kTR1Addon ? 8 + 65536 : code <= kTR3 ? 1800 + 3 * 65536 : 0;
  for (size_t length = 0; length < full.size();
       length += (length > 16 && length < textilesEnd) ? 509 : 1) {
    const Bytes cut(full.begin(), full.begin() + length);
    ASSERT_EQ(TryLoad(cut, name), length < 4 ? 2 : 0) << "length " << length;
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, Truncation, ::testing::Range(1, 8));

TEST(BadInput, TruncatedTr4LevelDataLoads) {
  // Cuts inside the inflated level data of a TR4 file.
  fixture::Options o;
  o.tr4Tail = 0;
  const Bytes file = fixture::MakeLevel(kTR4, o);
  const fixture::Tr4LevelChunk chunk = fixture::FindTr4LevelData(file);
  const size_t at = chunk.at;
  const uint32_t packed = chunk.packed;
  const Bytes& level = chunk.data;
  for (size_t length = 0; length < level.size(); length += 3) {
    const Bytes cut(level.begin(), level.begin() + length);
    Bytes stream = fixture::MakeZlibContainer(cut);  // "ZLIB", sizes, stream
    Bytes damaged(file.begin(), file.begin() + at);
    const uint32_t sizes[2] = {static_cast<uint32_t>(cut.size()),
                               static_cast<uint32_t>(stream.size() - 12)};
    damaged.insert(damaged.end(), reinterpret_cast<const uint8_t*>(sizes),
                   reinterpret_cast<const uint8_t*>(sizes) + 8);
    damaged.insert(damaged.end(), stream.begin() + 12, stream.end());
    damaged.insert(damaged.end(), file.begin() + at + 8 + packed, file.end());
    ASSERT_EQ(TryLoad(damaged, "a.tr4"), 0) << "length " << length;
  }
}

size_t Find(const Bytes& hay, const Bytes& needle) {
  auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
  return it == hay.end() ? std::string::npos : size_t(it - hay.begin());
}

TEST(BadInput, GarbageCountsEndWithAnErrorNamingTheSection) {
  struct Case {
    int code;
    const char* section;
    Bytes marker;  // bytes that start with the count
  };
  const Bytes floorData = {5, 0, 0, 0, 0x00, 0x80, 0x01, 0x80};
  const Bytes items = {2, 0, 0, 0, 10, 0, 0, 0, 0xE8, 0x03};
  const Case cases[] = {
      {kTR1, "floor data", floorData}, {kTR2, "floor data", floorData}, {kTR3, "item", items},
      {kTRC, "item", items},           {kTR1Addon, "item", items},
  };
  for (const Case& c : cases) {
    const Bytes good = fixture::MakeLevel(c.code);
    const size_t at = Find(good, c.marker);
    ASSERT_NE(at, std::string::npos);
    for (uint32_t value : {0xFFFFFFFFu, 0x80000000u, 0x40000000u, 0x08000000u}) {
      SCOPED_TRACE(::testing::Message() << c.code << " " << c.section << " " << value);
      Bytes bad = good;
      std::memcpy(bad.data() + at, &value, 4);
      std::string error;
      ASSERT_EQ(TryLoad(bad, fixture::FileName(c.code), &error), -1);
      EXPECT_NE(error.find(c.section), std::string::npos) << error;
      EXPECT_NE(error.find(std::to_string(value)), std::string::npos) << error;
    }
  }
}

TEST(BadInput, GarbageTextileAndRoomCounts) {
  Bytes tr2 = fixture::MakeLevel(kTR2);
  const uint32_t textiles = 0x00100000;  // 200 GB of textiles
  std::memcpy(tr2.data() + 1796, &textiles, 4);
  std::string error;
  EXPECT_EQ(TryLoad(tr2, "a.tr2", &error), -1);
  EXPECT_NE(error.find("textile"), std::string::npos) << error;

  // A 1 KB file claiming 65535 rooms.
  Bytes tiny(1024, 0);
  const uint32_t sig = 0x20;
  std::memcpy(tiny.data(), &sig, 4);
  tiny[12] = 0xFF;
  tiny[13] = 0xFF;  // room count right after 0 textiles and the unused word
  EXPECT_EQ(TryLoad(tiny, "a.phd", &error), -1);
  EXPECT_NE(error.find("room"), std::string::npos) << error;
}

TEST(BadInput, RoomCountsOfTheTrcFormAreBounded) {
  // Layer counts and fog bulbs of a TRC room set to garbage.
  const Bytes good = fixture::MakeLevel(kTRC);
  const size_t room = Find(good, Bytes{'X', 'E', 'L', 'A'});
  ASSERT_NE(room, std::string::npos);
  for (size_t field : {size_t(164), size_t(176)}) {
    Bytes bad = good;
    const uint32_t garbage = 0x7FFFFFF0;
    std::memcpy(bad.data() + room + field, &garbage, 4);
    EXPECT_EQ(TryLoad(bad, "a.trc"), -1) << field;
  }
  // A room data size beyond the file: the room ends at the end of the file.
  Bytes longRoom = good;
  const uint32_t size = 0x10000000;
  std::memcpy(longRoom.data() + room + 4, &size, 4);
  EXPECT_EQ(TryLoad(longRoom, "a.trc"), 0);
}

TEST(BadInput, FuzzerFindingsStayFixed) {
  // Inputs the fuzzer once crashed on: each must load or fail cleanly.
  const std::filesystem::path dir = std::filesystem::path(RUVIK_TEST_DATA) / "crashes";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no fuzzer findings";
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const Bytes data = ReadFile(e.path());
    for (const char* name : {"f.phd", "f.tub", "f.tr2", "f.tr4", "f.trc"}) {
      const int status = TryLoad(data, name);
      EXPECT_TRUE(status == -1 || status == 0 || status == 2) << e.path();
    }
    ++files;
  }
  if (files == 0) GTEST_SKIP() << "no fuzzer findings";
}

}  // namespace
