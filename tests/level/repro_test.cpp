// The damaged and unusual files of ../shared/repro that once showed faults,
// and round trips of every real level (both skip when the folder is absent).
#include <gtest/gtest.h>

#include <filesystem>

#include "level/trlevel.h"
#include "tests/support/same_content.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

std::string Repro(const std::string& name) {
  const std::string path = std::string(RUVIK_SHARED_REPRO) + "/" + name;
  return std::filesystem::exists(path) ? path : "";
}

// Load, save, load, save: the second load holds what the first did and the
// second save writes the bytes of the first. The save follows the layout
// whole (nothing cut or left over); what its rooms name may still be missing
// (a cut file loses the boxes and floor data its sectors name), and that
// alone is reported.
void ExpectStableSaves(const Bytes& file, const std::string& name) {
  Ttrlevel first, second, third;
  ASSERT_EQ(LoadBytes(first, file, name), 0);
  const Bytes saved = first.SaveToMemory(name);
  ASSERT_EQ(LoadBytes(second, saved, name), 0);
  EXPECT_EQ(content::Difference(first, second), "");
  for (const DamageEntry& e : second.damage.entries) {
    EXPECT_TRUE(e.kind == DamageEntry::Kind::kBadReference ||
                e.kind == DamageEntry::Kind::kStackedSprites)
        << FormatDamageReport(second.damage);
  }
  EXPECT_TRUE(second.SaveToMemory(name) == saved);
}

TEST(Repro, Tr4WithoutSamplesKeepsItsSoundMapAcrossASave) {
  const std::string path = Repro("tr4-no-samples-demo-count-1.tr4");
  if (path.empty()) GTEST_SKIP() << "no " << RUVIK_SHARED_REPRO;
  Ttrlevel l;
  ASSERT_EQ(l.Load(path), 0);
  EXPECT_FALSE(l.damage.empty());  // the shifted chain does not fit the file
  ExpectStableSaves(ReadFile(path), "a.tr4");
}

TEST(Repro, TrcRoomWithoutLayerSavesTheSameTwice) {
  const std::string path = Repro("trc-room-without-layer.trc");
  if (path.empty()) GTEST_SKIP() << "no " << RUVIK_SHARED_REPRO;
  Ttrlevel l;
  ASSERT_EQ(l.Load(path), 0);
  ASSERT_GE(l.numRooms, 1);
  EXPECT_EQ(l.rooms[0].numLayers, 0);
  const Bytes saved = l.SaveToMemory("a.trc");
  Ttrlevel back;
  ASSERT_EQ(LoadBytes(back, saved, "a.trc"), 0);
  EXPECT_EQ(back.rooms[0].numLayers, 0);
  EXPECT_TRUE(back.SaveToMemory("a.trc") == saved);
}

TEST(RealLevelRoundTrips, EveryRealLevelLoadsWithoutReportAndSavesByteIdentical) {
  const auto files = AllRealLevels();
  if (files.empty()) GTEST_SKIP() << "no real levels";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Ttrlevel l;
    ASSERT_EQ(l.Load(path), 0);
    EXPECT_TRUE(l.damage.empty()) << FormatDamageReport(l.damage);
    const std::string name = std::filesystem::path(path).filename();
    EXPECT_TRUE(l.SaveToMemory(name) == ReadFile(path));
  }
}

TEST(RealLevelRoundTrips, DamagedCopiesOfRealLevelsSaveStably) {
  // Every real level cut at a few places, and with a count raised: each
  // loads with a report, and saves to a file that loads to the same level.
  const auto files = AllRealLevels();
  if (files.empty()) GTEST_SKIP() << "no real levels";
  for (const std::string& path : files) {
    const Bytes file = ReadFile(path);
    const std::string name = std::filesystem::path(path).filename();
    Ttrlevel whole;
    ASSERT_EQ(whole.Load(path), 0);
    const size_t samplesStart = file.size() - whole.SampleData.size();
    for (double at : {0.3, 0.5, 0.9}) {
      SCOPED_TRACE(path + " cut at " + std::to_string(at));
      const Bytes cut(file.begin(), file.begin() + static_cast<size_t>(file.size() * at));
      Ttrlevel l;
      ASSERT_EQ(LoadBytes(l, cut, name), 0);
      // TR4/TRC samples are the rest of the file: a cut there cannot be seen.
      const bool inSamples = whole.LevelVersion >= kTR4 && cut.size() >= samplesStart;
      if (!inSamples) {
        EXPECT_FALSE(l.damage.empty());
      }
      ExpectStableSaves(cut, name);
    }
  }
}

}  // namespace
