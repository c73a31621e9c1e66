#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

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

bool Names(const DamageReport& r, const std::string& section, uint64_t stated);

class Truncation : public ::testing::TestWithParam<int> {};

TEST_P(Truncation, EveryTruncationLoadsAndReports) {
  // A file cut anywhere still loads what it holds and says so, inside the
  // samples of TR4/TRC too (their records state their sizes).
  const int code = GetParam();
  const Bytes full = fixture::MakeLevel(code);
  const std::string name = fixture::FileName(code);
  const size_t undetectable = full.size();
  // Within the (large, flat) 8/16-bit textiles of TR1-TR3 a stride is enough.
  const size_t textilesEnd = code <= kTR1Addon ? 8 + 65536 : code <= kTR3 ? 1800 + 3 * 65536 : 0;
  for (size_t length = 0; length < full.size();
       length += (length > 16 && length < textilesEnd) ? 509 : 1) {
    SCOPED_TRACE(::testing::Message() << "length " << length);
    const Bytes cut(full.begin(), full.begin() + length);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, cut, name), length < 4 ? 2 : 0);
    if (length >= 4 && length < undetectable) {
      ASSERT_FALSE(l.damage.empty());
      EXPECT_LE(l.damage.entries[0].offset, length);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, Truncation, ::testing::Range(1, 8));

// `file` (a TR4 fixture) with its level data replaced by `level`.
Bytes WithTr4LevelData(const Bytes& file, const Bytes& level) {
  const fixture::Tr4LevelChunk chunk = fixture::FindTr4LevelData(file);
  const Bytes stream = fixture::MakeZlibContainer(level);  // "ZLIB", sizes, stream
  Bytes out(file.begin(), file.begin() + chunk.at);
  const uint32_t sizes[2] = {static_cast<uint32_t>(level.size()),
                             static_cast<uint32_t>(stream.size() - 12)};
  out.insert(out.end(), reinterpret_cast<const uint8_t*>(sizes),
             reinterpret_cast<const uint8_t*>(sizes) + 8);
  out.insert(out.end(), stream.begin() + 12, stream.end());
  out.insert(out.end(), file.begin() + chunk.at + 8 + chunk.packed, file.end());
  return out;
}

size_t Find(const Bytes& hay, const Bytes& needle);

TEST(BadInput, ACutInEverySectionReportsThatSection) {
  // The fixture's counted sections start with their count and a patterned
  // first byte; the file is cut one byte into the section's records.
  struct Section {
    const char* name;
    uint32_t count;
    uint8_t seed;
    int codes;  // bit per generation code
  };
  constexpr int kAll = 0xFE, kTr4Trc = (1 << 6) | (1 << 7);
  const Section sections[] = {
      {"mesh data", 4, 0x01, kAll},
      {"mesh pointers", 2, 0x02, kAll},
      {"animations", 2, 0x03, kAll},
      {"state changes", 2, 0x04, kAll},
      {"anim dispatches", 2, 0x05, kAll},
      {"anim commands", 3, 0x06, kAll},
      {"mesh trees", 2, 0x07, kAll},
      {"frames", 6, 0x08, kAll},
      {"moveables", 2, 0x09, kAll},
      {"static meshes", 2, 0x0A, kAll},
      {"object textures", fixture::kObjectTextures, 0x0B, kAll},
      {"sprite textures", 2, 0x0C, kAll},
      {"sprite sequences", 1, 0x0D, kAll},
      {"cameras", 1, 0x0E, kAll},
      {"flyby cameras", 1, 0x0F, kTr4Trc},
      {"sound sources", 1, 0x10, kAll},
      {"boxes", 2, 0x11, kAll},
      {"overlaps", 3, 0x12, kAll},
      {"AI objects", 1, 0x16, kTr4Trc},
      {"sound details", 2, 0x18, kAll},
      {"sample data", fixture::kSampleBytes, 0x19, (1 << 1) | (1 << 2)},
  };
  for (int code = kTR1; code <= kTRC; ++code) {
    const Bytes file = fixture::MakeLevel(code);
    const Bytes data = code == kTR4 ? fixture::FindTr4LevelData(file).data : file;
    for (const Section& s : sections) {
      if (!(s.codes & (1 << code))) continue;
      SCOPED_TRACE(::testing::Message() << code << " " << s.name);
      Bytes marker(4);
      std::memcpy(marker.data(), &s.count, 4);
      marker.push_back(s.seed);
      // Searched from the floor data on (rooms hold similar bytes).
      const size_t floor = Find(data, Bytes{5, 0, 0, 0, 0x00, 0x80});
      ASSERT_NE(floor, std::string::npos);
      const size_t at = floor + Find(Bytes(data.begin() + floor, data.end()), marker);
      ASSERT_NE(at, std::string::npos);
      const Bytes cut(data.begin(), data.begin() + at + 5);
      const Bytes level = code == kTR4 ? WithTr4LevelData(file, cut) : cut;
      Ttrlevel l;
      ASSERT_EQ(LoadBytes(l, level, fixture::FileName(code)), 0);
      ASSERT_FALSE(l.damage.empty());
      const DamageEntry& e = l.damage.entries[0];
      EXPECT_EQ(e.section, s.name) << FormatDamageReport(l.damage);
      EXPECT_EQ(e.held, 1u);
      if (s.count > 1) {
        // The count is cut to the one record that begins before the end.
        EXPECT_EQ(e.unit, "records");
        EXPECT_EQ(e.stated, s.count);
        EXPECT_EQ(e.offset, at);
      } else {
        // A single record cut short: its bytes.
        EXPECT_EQ(e.unit, "bytes");
        EXPECT_GT(e.stated, 1u);
        EXPECT_EQ(e.offset, at + 4);
      }
      EXPECT_EQ(e.inLevelData, code == kTR4);
    }
    // A cut inside the first room names the room and its part.
    const size_t firstRoom = code == kTRC   ? Find(data, Bytes{'X', 'E', 'L', 'A'})
                             : code == kTR4 ? 6
                             : code <= 2    ? 8 + 65536 + 6
                                            : 1800 + 3 * 65536 + 6;
    const size_t into = code == kTRC ? 300 : 24;  // inside the lights (TRC), vertices (others)
    const Bytes cut(data.begin(), data.begin() + firstRoom + into);
    Ttrlevel l;
    ASSERT_EQ(
        LoadBytes(l, code == kTR4 ? WithTr4LevelData(file, cut) : cut, fixture::FileName(code)), 0);
    ASSERT_FALSE(l.damage.empty());
    EXPECT_EQ(l.damage.entries[0].section.rfind("room 0", 0), 0u) << FormatDamageReport(l.damage);
    EXPECT_TRUE(Names(l.damage, "rooms", 2)) << FormatDamageReport(l.damage);
    EXPECT_EQ(l.numRooms, 1);
  }
}

TEST(BadInput, ChunksInflatedTogetherAreReportedInFileOrder) {
  // The chunks of a TR4/TRC file are inflated side by side once they are
  // large enough (8 textiles: 2 MiB of 32-bit textiles); the report still
  // reads in file order, and what the undamaged chunks hold is taken whole.
  for (const ChunkedFixture& c : ChunkedFixtures()) {
    SCOPED_TRACE(c.name + ", textiles " + std::to_string(c.textiles));
    const Bytes& file = c.file;
    const std::string& name = c.name;
    {
      Ttrlevel whole;
      ASSERT_EQ(LoadBytes(whole, file, name), 0);
      EXPECT_TRUE(whole.damage.empty()) << FormatDamageReport(whole.damage);
      EXPECT_TRUE(whole.SaveToMemory(name) == file);
    }
    // The size fields of the three textile chunks, from byte 10 on.
    size_t at[3];
    uint32_t packed[3];
    for (size_t k = 0, pos = 10; k < 3; ++k) {
      at[k] = pos;
      std::memcpy(&packed[k], file.data() + pos + 4, 4);
      pos += 8 + packed[k];
    }
    Bytes damaged(file.begin(), file.begin() + at[2] + 8 + packed[2] / 2);  // cut in misc
    damaged[at[1] + 8 + packed[1] / 2] ^= 0x5A;  // damage inside the 16-bit chunk
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, damaged, name), 0);
    const auto& entries = l.damage.entries;
    ASSERT_GE(entries.size(), 2u) << FormatDamageReport(l.damage);
    EXPECT_EQ(entries[0].kind, DamageEntry::Kind::kDamagedChunk);
    EXPECT_EQ(entries[0].section, "16-bit textile chunk");
    EXPECT_EQ(entries[0].offset, at[1]);
    EXPECT_EQ(entries[1].kind, DamageEntry::Kind::kCut);
    EXPECT_EQ(entries[1].section, "misc textile chunk");
    EXPECT_EQ(entries[1].offset, at[2]);
    for (size_t k = 1; k < entries.size(); ++k) {
      // Chunks after the cut are not in the file: cut, not damaged.
      EXPECT_NE(entries[k].kind, DamageEntry::Kind::kDamagedChunk) << FormatDamageReport(l.damage);
      if (entries[k].inLevelData) break;
      EXPECT_LE(entries[k - 1].offset, entries[k].offset) << FormatDamageReport(l.damage);
    }
    // The 32-bit chunk before the damage is whole.
    const uint32_t size32 = static_cast<uint32_t>(c.textiles) * 256 * 256 * 4;
    ASSERT_EQ(l.textiles32.size(), size32);
    EXPECT_TRUE(std::equal(l.textiles32.begin(), l.textiles32.end(),
                           fixture::Inflate(file.data() + at[0] + 8, packed[0], size32).begin()));
  }
}

size_t Find(const Bytes& hay, const Bytes& needle) {
  auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
  return it == hay.end() ? std::string::npos : size_t(it - hay.begin());
}

// The load's damage report, or nullopt for a refused file.
std::optional<DamageReport> Report(const Bytes& file, const std::string& name) {
  Ttrlevel l;
  try {
    if (LoadBytes(l, file, name) != 0) return std::nullopt;
  } catch (const LevelError&) {
    return std::nullopt;
  }
  return l.damage;
}

bool Names(const DamageReport& r, const std::string& section, uint64_t stated) {
  for (const DamageEntry& e : r.entries) {
    if (e.section == section && e.stated == stated) return true;
  }
  return false;
}

TEST(BadInput, CountsBeyondTheFileAreCutAndReported) {
  // A count larger than the file can hold loads the records the file holds
  // and names the section, the stated count and where it stands.
  struct Case {
    int code;
    const char* section;
    Bytes marker;  // bytes that start with the count
  };
  const Bytes floorData = {5, 0, 0, 0, 0x00, 0x80, 0x01, 0x80};
  const Bytes items = {2, 0, 0, 0, 10, 0, 0, 0, 0xE8, 0x03};
  const Case cases[] = {
      {kTR1, "floor data", floorData}, {kTR2, "floor data", floorData}, {kTR3, "items", items},
      {kTRC, "items", items},          {kTR1Addon, "items", items},
  };
  for (const Case& c : cases) {
    const Bytes good = fixture::MakeLevel(c.code);
    const size_t at = Find(good, c.marker);
    ASSERT_NE(at, std::string::npos);
    for (uint32_t value : {0xFFFFFFFFu, 0x80000000u, 0x40000000u, 0x08000000u}) {
      SCOPED_TRACE(::testing::Message() << c.code << " " << c.section << " " << value);
      Bytes bad = good;
      std::memcpy(bad.data() + at, &value, 4);
      Ttrlevel l;
      ASSERT_EQ(LoadBytes(l, bad, fixture::FileName(c.code)), 0);
      ASSERT_FALSE(l.damage.empty());
      const DamageEntry& e = l.damage.entries[0];
      EXPECT_EQ(e.section, c.section);
      EXPECT_EQ(e.stated, value);
      EXPECT_EQ(e.offset, at);
      // Cut to the records that begin before the end of the file.
      const size_t recordBytes = std::string(c.section) == "items" ? (c.code <= 2 ? 22 : 24) : 2;
      EXPECT_EQ(e.held, (bad.size() - at - 4 + recordBytes - 1) / recordBytes);
      EXPECT_EQ(std::string(c.section) == "items" ? l.numItems : l.numFloorData, int32_t(e.held));
      EXPECT_NE(FormatDamageReport(l.damage).find(std::to_string(value)), std::string::npos);
    }
  }
}

TEST(BadInput, GarbageTextileAndRoomCounts) {
  Bytes tr2 = fixture::MakeLevel(kTR2);
  const uint32_t textiles = 0x00100000;  // 200 GB of textiles
  std::memcpy(tr2.data() + 1796, &textiles, 4);
  auto r = Report(tr2, "a.tr2");
  ASSERT_TRUE(r);
  EXPECT_TRUE(Names(*r, "textiles", textiles)) << FormatDamageReport(*r);

  // A 1 KB file claiming 65535 rooms: the rooms that begin in it.
  Bytes tiny(1024, 0);
  const uint32_t sig = 0x20;
  std::memcpy(tiny.data(), &sig, 4);
  tiny[12] = 0xFF;
  tiny[13] = 0xFF;  // room count right after 0 textiles and the unused word
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, tiny, "a.phd"), 0);
  EXPECT_TRUE(Names(l.damage, "rooms", 65535)) << FormatDamageReport(l.damage);
  EXPECT_LT(l.numRooms, 1024 / 20);
  EXPECT_EQ(l.rooms.size(), l.numRooms);
}

TEST(BadInput, RoomCountsOfTheTrcFormAreBounded) {
  const Bytes good = fixture::MakeLevel(kTRC);
  const size_t room = Find(good, Bytes{'X', 'E', 'L', 'A'});
  ASSERT_NE(room, std::string::npos);
  const uint32_t garbage = 0x7FFFFFF0;
  // Fog bulbs beyond the file: cut and reported.
  Bytes fog = good;
  std::memcpy(fog.data() + room + 164, &garbage, 4);
  auto r = Report(fog, "a.trc");
  ASSERT_TRUE(r);
  EXPECT_TRUE(Names(*r, "room 0 fog bulbs", garbage)) << FormatDamageReport(*r);
  // A layer count no room has: the file follows no layout.
  Bytes layers = good;
  std::memcpy(layers.data() + room + 176, &garbage, 4);
  EXPECT_EQ(TryLoad(layers, "a.trc"), -1);
  // A room data size beyond the file: the room ends at the end of the file.
  Bytes longRoom = good;
  const uint32_t size = 0x10000000;
  std::memcpy(longRoom.data() + room + 4, &size, 4);
  r = Report(longRoom, "a.trc");
  ASSERT_TRUE(r);
  EXPECT_TRUE(Names(*r, "room 0", 8 + uint64_t(size))) << FormatDamageReport(*r);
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
