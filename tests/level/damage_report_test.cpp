// Fourth- and fifth-game files whose structure disagrees with itself, and a
// room whose data size disagrees with its records: each loads with a report
// entry that names the section and the byte, and saves stably.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "level/trlevel.h"
#include "tests/support/fixtures_damage.h"
#include "tests/support/same_content.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

// One damaged-file case. make builds the file and stores in at the offset the matching report
// entry must carry.
struct Damaged {
  const char* what;
  int code;
  // The damaged file, and where the entry that names it points.
  std::function<Bytes(size_t& at)> make;
  // The section name the entry must carry. kind is the entry's kind, and inLevelData is true when
  // the offset counts within the level data rather than within the file.
  const char* section;
  DamageEntry::Kind kind;
  bool inLevelData = false;
};

Bytes Level(int code) { return fixture::MakeLevel(code); }

// Each case changes one thing in a fixture. Several cases raise paired size fields together so
// that only the intended disagreement remains.
const Damaged kDamaged[] = {
    {"TR4 level data with junk after its last section", kTR4,
     [](size_t& at) {
       const Bytes file = Level(kTR4);
       Bytes level = fixture::ChunkContent(file, 3);
       at = level.size() - 6;  // the fixture ends its level data with 6 zero bytes
       // The pattern i * 37 + 11, cut to a byte, makes the appended bytes vary rather than repeat
       // zeros.
       for (int i = 0; i < 65536; ++i) level.push_back(static_cast<uint8_t>(i * 37 + 11));
       return fixture::WithLevelData(file, level);
     },
     "level data", DamageEntry::Kind::kUnexplainedBytes, true},
    {"TR4 level data ending in 7 zero bytes", kTR4,
     [](size_t& at) {
       const Bytes file = Level(kTR4);
       Bytes level = fixture::ChunkContent(file, 3);
       // The offset stays at the start of the six zero bytes, and the added zero makes seven.
       at = level.size() - 6;
       level.push_back(0);
       return fixture::WithLevelData(file, level);
     },
     "level data", DamageEntry::Kind::kUnexplainedBytes, true},
    {"TR4 sample count without its samples", kTR4,
     [](size_t& at) {
       Bytes file = Level(kTR4);
       at = fixture::Tr4SampleCountAt(file);
       // A sample count one above the samples present is reported as a cut at the count itself.
       fixture::Put32(file, at, fixture::kTr4Samples + 1);
       return file;
     },
     "samples", DamageEntry::Kind::kCut},
    {"TR4 samples cut short", kTR4,
     [](size_t& at) {
       Bytes file = Level(kTR4);
       at = fixture::Tr4SampleCountAt(file);
       // Dropping the last byte cuts the last sample short, yet the entry still points at the
       // count.
       file.pop_back();
       return file;
     },
     "samples", DamageEntry::Kind::kCut},
    {"TRC sample count without its samples", kTRC,
     [](size_t& at) {
       Bytes file = Level(kTRC);
       at = fixture::TrcSampleCountAt(file);
       fixture::Put32(file, at, 5);
       return file;
     },
     "samples", DamageEntry::Kind::kCut},
    {"TRC junk before the samples, level data size raised", kTRC,
     [](size_t& at) {
       Bytes file = Level(kTRC);
       at = fixture::TrcLevelDataSizeAt(file);
       const size_t sound = fixture::TrcSampleCountAt(file);
       // The 1000 inserted bytes sit before the sample count. Both size fields, at at and at + 4,
       // grow by 1000, so they agree with each other but not with where the sections end.
       file.insert(file.begin() + static_cast<std::ptrdiff_t>(sound), 1000, 0x5A);
       fixture::Put32(file, at, fixture::Get32(file, at) + 1000);
       fixture::Put32(file, at + 4, fixture::Get32(file, at + 4) + 1000);
       return file;
     },
     "level data size", DamageEntry::Kind::kMismatch},
    {"TRC level data size past the end of its sections' padding", kTRC,
     [](size_t& at) {
       Bytes file = Level(kTRC);
       at = fixture::TrcLevelDataSizeAt(file);
       // Both fields grow by the same 2, so the entry is a mismatch and not fields that disagree.
       fixture::Put32(file, at, fixture::Get32(file, at) + 2);
       fixture::Put32(file, at + 4, fixture::Get32(file, at + 4) + 2);
       return file;
     },
     "level data size", DamageEntry::Kind::kMismatch},
    {"TRC level data size 2 bytes short", kTRC,
     [](size_t& at) {
       Bytes file = Level(kTRC);
       const size_t size = fixture::TrcLevelDataSizeAt(file);
       // With the sizes 2 short, the sections run past the stated end, and the report lands at the
       // sample count.
       fixture::Put32(file, size, fixture::Get32(file, size) - 2);
       fixture::Put32(file, size + 4, fixture::Get32(file, size + 4) - 2);
       at = fixture::TrcSampleCountAt(file);
       return file;
     },
     "samples", DamageEntry::Kind::kCut},
    {"TRC compressed level data size 0", kTRC,
     [](size_t& at) {
       Bytes file = Level(kTRC);
       // Only the field at at + 4 is zeroed, so the two size fields disagree.
       at = fixture::TrcLevelDataSizeAt(file) + 4;
       fixture::Put32(file, at, 0);
       return file;
     },
     "level data size compressed", DamageEntry::Kind::kFieldsDisagree},
    {"TRC layer rectangle count one short", kTRC,
     [](size_t& at) {
       Bytes file = Level(kTRC);
       // The rectangle count is zeroed, but the report points at the room's data size field, 4
       // bytes into the room.
       fixture::Put16(file, fixture::TrcRoom0Layer0RectanglesAt(file), 0);
       at = fixture::TrcRoom0At(file) + 4;
       return file;
     },
     "room 0 data size", DamageEntry::Kind::kMismatch},
    {"TRC room with layer data but no layer", kTRC,
     [](size_t& at) {
       Bytes file = Level(kTRC);
       fixture::Put32(file, fixture::TrcRoom0LayerCountAt(file), 0);
       at = fixture::TrcRoom0At(file) + 4;
       return file;
     },
     "room 0 data size", DamageEntry::Kind::kMismatch},
    {"TR2 room data size that disagrees with its records", kTR2,
     [](size_t& at) {
       Bytes file = Level(kTR2);
       at = fixture::Tr2Room0DataWordsAt();
       // 32767 words no longer agree with the room's records.
       fixture::Put32(file, at, 32767);
       return file;
     },
     "room 0 data size", DamageEntry::Kind::kMismatch},
};

// A textile chunk to shorten: chunk 0 holds 32-bit textiles, chunk 1 holds 16-bit ones, as the
// test below checks.
struct Partial {
  int code;
  int chunk;
  const char* section;
};

class DamageReports : public ::testing::TestWithParam<Damaged> {};

// The entry is found by section, not position, since other entries may come first. A forced save
// must then reload with no content difference.
TEST_P(DamageReports, NameTheSectionAndTheByteAndSaveStably) {
  const Damaged& d = GetParam();
  size_t at = 0;
  const Bytes file = d.make(at);
  const std::string name = fixture::FileName(d.code);
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, file, name), 0);
  const auto& entries = l.damage.entries;
  const auto named = std::find_if(entries.begin(), entries.end(),
                                  [&](const DamageEntry& e) { return e.section == d.section; });
  ASSERT_NE(named, entries.end()) << FormatDamageReport(l.damage);
  EXPECT_EQ(named->kind, d.kind) << DescribeDamage(*named);
  EXPECT_EQ(named->offset, at) << DescribeDamage(*named);
  EXPECT_EQ(named->inLevelData, d.inLevelData);
  // What a forced save writes loads to the same level again.
  const Bytes saved = l.SaveToMemory(name);
  Ttrlevel back;
  ASSERT_EQ(LoadBytes(back, saved, name), 0);
  EXPECT_EQ(content::Difference(l, back), "");
}

INSTANTIATE_TEST_SUITE_P(Files, DamageReports, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<Damaged>& i) {
                           std::string n;
                           // Test names allow only letters, digits and underscores, so each other
                           // character becomes '_'. The cast to unsigned char keeps isalnum
                           // defined for any byte.
                           for (const char* c = i.param.what; *c; ++c)
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return n;
                         });

// For the cases that are fields-disagree, or room data size outside TRC, a save of the unedited
// level must reproduce the input byte for byte. at is written by make but not checked here.
TEST(DamageReports, FieldsThatDisagreeAreKeptOnAnUneditedSave) {
  size_t at = 0;
  for (const Damaged& d : kDamaged) {
    const std::string section = d.section;
    if (d.kind != DamageEntry::Kind::kFieldsDisagree && section != "room 0 data size") continue;
    if (d.code == kTRC && section == "room 0 data size") continue;  // the records disagree
    SCOPED_TRACE(d.what);
    const Bytes file = d.make(at);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, file, fixture::FileName(d.code)), 0);
    EXPECT_TRUE(l.SaveToMemory(fixture::FileName(d.code)) == file);
  }
}

TEST(DamageReports, TextileChunksThatAreNotWholeTextiles) {
  // A chunk 1000 bytes short of whole textiles (its size stating that): the
  // textile is reported and completed with zeros, not dropped.
  for (const Partial& p :
       {Partial{kTR4, 0, "32-bit textile chunk"}, Partial{kTR4, 1, "16-bit textile chunk"},
        Partial{kTRC, 0, "32-bit textile chunk"}, Partial{kTRC, 1, "16-bit textile chunk"}}) {
    SCOPED_TRACE(std::string(p.section) + " of code " + std::to_string(p.code));
    const Bytes whole = Level(p.code);
    Bytes content = fixture::ChunkContent(whole, p.chunk);
    const size_t full = content.size();
    // The stated size becomes 1000 bytes short of whole textiles. The held buffer must still reach
    // the full size, padded with zeros.
    content.resize(full - 1000);
    const Bytes file = fixture::WithChunk(whole, p.chunk, content);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, file, fixture::FileName(p.code)), 0);
    ASSERT_FALSE(l.damage.empty());
    const DamageEntry& e = l.damage.entries[0];
    EXPECT_EQ(e.section, p.section);
    EXPECT_EQ(e.kind, DamageEntry::Kind::kPartialTextile);
    EXPECT_EQ(e.offset, fixture::ChunkAt(file, p.chunk));
    EXPECT_EQ(e.stated, full - 1000);
    EXPECT_EQ(l.numTextiles, fixture::kTextiles);
    const Bytes& held = p.chunk == 0 ? l.textiles32 : l.textiles16;
    ASSERT_EQ(held.size(), full);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), held.begin()));
    EXPECT_TRUE(std::all_of(held.end() - 1000, held.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST(DamageReports, SamplesThatFitAreNoDamageWhateverFollowsThem) {
  // One sample fewer than the file holds: the rest is bytes after the
  // samples, which some level editors leave there.
  for (const int code : {kTR4, kTRC}) {
    Bytes file = Level(code);
    const size_t at =
        code == kTR4 ? fixture::Tr4SampleCountAt(file) : fixture::TrcSampleCountAt(file);
    // One sample fewer leaves the last sample's bytes as trailing data, which must load without
    // any damage entry and save back unchanged.
    fixture::Put32(file, at, fixture::Get32(file, at) - 1);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, file, fixture::FileName(code)), 0);
    EXPECT_TRUE(l.damage.empty()) << FormatDamageReport(l.damage);
    EXPECT_TRUE(l.SaveToMemory(fixture::FileName(code)) == file);
  }
}

TEST(DamageReports, ASampleCountCutShortHoldsNoSamplesAcrossASave) {
  // The file ends inside the sample count: the count's one byte is no count,
  // so the level holds no samples, and its save reloads the same.
  for (const int code : {kTR4, kTRC}) {
    Bytes file = Level(code);
    const size_t at =
        code == kTR4 ? fixture::Tr4SampleCountAt(file) : fixture::TrcSampleCountAt(file);
    // Only one byte of the 4-byte count remains.
    file.resize(at + 1);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, file, fixture::FileName(code)), 0);
    EXPECT_FALSE(l.damage.empty());
    EXPECT_EQ(l.numSamples, 0u);
    const Bytes saved = l.SaveToMemory(fixture::FileName(code));
    Ttrlevel again;
    ASSERT_EQ(LoadBytes(again, saved, fixture::FileName(code)), 0);
    EXPECT_EQ(again.numSamples, 0u);
    EXPECT_TRUE(again.damage.empty()) << FormatDamageReport(again.damage);
  }
}

TEST(DamageReports, AChunkSizeFieldThatDisagreesKeepsTheStream) {
  // The 16-bit chunk states 1 byte: reported, its content held whole, and a
  // save writes the chunk as it was (no compressing afresh).
  Bytes file = Level(kTR4);
  const size_t at = fixture::ChunkAt(file, 1);
  // The size field at the chunk's start now states 1 byte. The save must still write the original
  // stream, since it equals the input.
  fixture::Put32(file, at, 1);
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, file, "a.tr4"), 0);
  ASSERT_FALSE(l.damage.empty());
  EXPECT_EQ(l.damage.entries[0].kind, DamageEntry::Kind::kDamagedChunk);
  EXPECT_EQ(l.damage.entries[0].offset, at);
  EXPECT_EQ(l.numTextiles, fixture::kTextiles);
  EXPECT_TRUE(l.SaveToMemory("a.tr4") == file);
}

// The shared reproducers (skipped without ../shared/repro): what each must
// give, and a section the report must name.
struct Reproducer {
  const char* file;
  // An empty section means Load must throw LevelError. Otherwise the report must contain an entry
  // for that section.
  const char* section;  // "" when the file must be refused
};

TEST(DamageReports, SharedReproducersAreReportedOrRefused) {
  const std::string dir = std::string(RUVIK_SHARED_REPRO) + "/round3/";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no " << dir;
  const Reproducer all[] = {
      {"tr4-leveldata-tail-junk.demo.tr4", "level data"},
      {"trc-padding-junk.demo.trc", "level data size"},
      {"trc-leveldatasize-minus-2.demo.trc", "samples"},
      {"tr4-numsamples-without-samples.demo.tr4", "samples"},
      {"trc-numsamples-without-samples.demo.trc", "samples"},
      {"trc-layer-rect-count-minus-1.demo.trc", "room 0 data size"},
      {"trc-room-layer-count-0.demo.trc", "room 0 data size"},
      {"textile-chunk-partial-textile.demo.tr4", "16-bit textile chunk"},
      {"textile-chunk-partial-textile.demo.trc", "16-bit textile chunk"},
      {"textile-chunk-partial32.demo.tr4", "32-bit textile chunk"},
      {"textile-chunk-partial32.demo.trc", "32-bit textile chunk"},
      {"room-numdatawords-ignored.demo.tr2", "room 0 data size"},
      {"trc-leveldatasizecompressed-0.demo.trc", "level data size compressed"},
      {"zlib-container-255MiB.demo.tr2", "end of the file"},
      {"tr4-three-textile-chunks-255MiB.demo.tr4", ""},
      {"tr4-chunk-300MiB-stated-small.demo.tr4", ""},
  };
  for (const Reproducer& r : all) {
    SCOPED_TRACE(r.file);
    const std::string path = dir + r.file;
    // Each reproducer file that is absent is skipped on its own.
    if (!std::filesystem::exists(path)) continue;
    Ttrlevel l;
    if (*r.section == 0) {
      EXPECT_THROW(l.Load(path), LevelError);
      continue;
    }
    ASSERT_EQ(l.Load(path), 0);
    const auto& e = l.damage.entries;
    EXPECT_TRUE(std::any_of(e.begin(), e.end(), [&](const DamageEntry& x) {
      return x.section == r.section;
    })) << FormatDamageReport(l.damage);
  }
}

TEST(DamageReports, RealFourthGameLevelWithoutMeshPointersIsReported) {
  // The mesh pointer count of a real level set to 0: the sections then end
  // hundreds of kilobytes before the level data does.
  const std::string path = RealLevelsDir().empty() ? "" : RealLevelsDir() + "/tr4/TEST1.TR4";
  if (path.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no real TR4 level";
  const Bytes file = ReadFile(path);
  Bytes level = fixture::ChunkContent(file, 3);
  Ttrlevel whole;
  ASSERT_EQ(whole.Load(path), 0);
  // The count stands after the mesh data and its count.
  size_t at = 0;
  const uint32_t pointers = static_cast<uint32_t>(whole.numMeshPointers);
  const uint32_t meshData = static_cast<uint32_t>(whole.numMeshData);
  // Scans for a 32-bit word equal to numMeshData that is followed, meshData * 2 bytes later, by
  // numMeshPointers. The bound check keeps the second read inside the level data.
  for (size_t i = 0; i + 8 < level.size(); ++i) {
    if (fixture::Get32(level, i) == meshData && i + 4 + size_t(meshData) * 2 + 4 <= level.size() &&
        fixture::Get32(level, i + 4 + size_t(meshData) * 2) == pointers) {
      at = i + 4 + size_t(meshData) * 2;
      break;
    }
  }
  // This confirms that the scan found the word.
  ASSERT_EQ(fixture::Get32(level, at), pointers);
  // With no mesh pointers, the sections end well before the level data does, and that must be
  // reported.
  fixture::Put32(level, at, 0);
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, fixture::WithLevelData(file, level), "a.tr4"), 0);
  EXPECT_FALSE(l.damage.empty());
}

}  // namespace
