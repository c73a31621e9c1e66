// Structure-aware mutations of the real levels (../shared/levels): every
// count field a load reads is set to 0, held one lower and one higher, and
// set to 0xFFFF. A mutant may load without a report only when it holds what
// the level held (or, for the sample count lowered, when its samples still
// fit: bytes after the samples are no damage) and saves to a file that
// loads to the same level; every other mutant must be reported (or refused
// as following no known layout), and no load may allocate far beyond the
// level's own. Run by scripts/fuzz.sh, not by ctest: it loads thousands of
// mutants. This binary counts allocations with its own operator new.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "level/count_fields.h"
#include "level/trlevel.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fixtures_damage.h"
#include "tests/support/same_content.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

// The mutations of one count field.
struct Mutation {
  const char* name;
  uint32_t (*apply)(uint32_t value, uint32_t mask);
};
const Mutation kMutations[] = {
    {"0", [](uint32_t, uint32_t) { return 0u; }},
    {"-1", [](uint32_t v, uint32_t mask) { return (v - 1) & mask; }},
    {"+1", [](uint32_t v, uint32_t mask) { return (v + 1) & mask; }},
    {"0xFFFF", [](uint32_t, uint32_t) { return 0xFFFFu; }},
};

// The classes of the campaign's count fields, by their names in the
// report, and whether a lowered count may still describe a whole file.
// A room record count of the first three games may shift the parse onto a
// whole file again (the room's records then trade bytes with each other);
// what the shifted records name gives it away, so it too is reported.
struct FieldClass {
  const char* name;
  bool (*matches)(const std::string& field);
  bool lowerMayFit;
};
bool EndsWith(const std::string& s, const char* end) { return s.ends_with(end); }
const FieldClass kClasses[] = {
    {"sample count", [](const std::string& f) { return f == "samples"; }, true},
    {"room data size", [](const std::string& f) { return EndsWith(f, " data size"); }, false},
    {"TRC layer count", [](const std::string& f) { return f.find(" layer") != std::string::npos; },
     false},
    {"room record count", [](const std::string& f) { return f.starts_with("room "); }, false},
    {"room count", [](const std::string& f) { return f == "rooms"; }, false},
    {"level section count", [](const std::string&) { return true; }, false},
};

const FieldClass& ClassOf(const std::string& field) {
  for (const FieldClass& c : kClasses) {
    if (c.matches(field)) return c;
  }
  return kClasses[std::size(kClasses) - 1];
}

// A TR4 file whose inflated level data is `level` (compressed quickly: the
// reader does not care how well).
Bytes WithLevelDataFast(const Bytes& file, const Bytes& level) {
  uLongf len = compressBound(level.size());
  Bytes stream(len);
  EXPECT_EQ(compress2(stream.data(), &len, level.data(), level.size(), 1), Z_OK);
  stream.resize(len);
  return fixture::WithChunkStream(file, 3, static_cast<uint32_t>(level.size()), stream);
}

enum class Outcome { kClean, kReported, kRefused };

struct Tally {
  std::map<std::string, std::array<int, 3>> byClass;
  int mutants = 0;
  size_t worstPeak = 0;  // bytes allocated by the most costly load
  std::string worstPeakOf;
};

void MutateEveryCountField(const std::string& path, Tally& tally) {
  const Bytes file = ReadFile(path);
  const std::string name = std::filesystem::path(path).filename();
  Ttrlevel original;
  const size_t basePeak =
      allocation::PeakDuring([&] { ASSERT_EQ(LoadBytes(original, file, name), 0); });
  ASSERT_TRUE(original.damage.empty()) << FormatDamageReport(original.damage);
  const bool tr4 = original.LevelVersion == kTR4;
  const Bytes level = tr4 ? fixture::ChunkContent(file, 3) : Bytes();
  const size_t peakBound = 2 * basePeak + (size_t(32) << 20);

  const std::vector<CountField> fields = ListCountFields(file.data(), file.size(), name);
  ASSERT_GT(fields.size(), 20u);
  for (const CountField& field : fields) {
    const Bytes& host = field.inLevelData ? level : file;
    ASSERT_LE(field.offset + field.width, host.size()) << field.name;
    uint32_t value = 0;
    std::memcpy(&value, host.data() + field.offset, field.width);
    const uint32_t mask = field.width == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    const FieldClass& fieldClass = ClassOf(field.name);
    for (const Mutation& m : kMutations) {
      const uint32_t changed = m.apply(value, mask);
      if (changed == value) continue;  // no mutation
      SCOPED_TRACE(name + ": " + field.name + " at byte " + std::to_string(field.offset) + " " +
                   std::to_string(value) + " -> " + m.name);
      Bytes mutated = host;
      std::memcpy(mutated.data() + field.offset, &changed, field.width);
      if (field.inLevelData) mutated = WithLevelDataFast(file, mutated);
      Ttrlevel l;
      Outcome outcome = Outcome::kReported;
      const size_t peak = allocation::PeakDuring([&] {
        try {
          ASSERT_EQ(LoadBytes(l, mutated, name), 0);
          outcome = l.damage.empty() ? Outcome::kClean : Outcome::kReported;
        } catch (const LevelError&) {
          outcome = Outcome::kRefused;
        }
      });
      ++tally.mutants;
      ++tally.byClass[fieldClass.name][static_cast<int>(outcome)];
      EXPECT_LT(peak, peakBound);
      if (peak > tally.worstPeak) {
        tally.worstPeak = peak;
        tally.worstPeakOf = name + " (its own load " + std::to_string(basePeak >> 20) + " MiB)";
      }
      if (outcome != Outcome::kClean) continue;
      // A silent load: the mutant holds what the level held, or (a lowered
      // sample count) describes a whole file; either way it saves stably.
      const bool mayFit = fieldClass.lowerMayFit && changed < value;
      if (!mayFit) {
        EXPECT_EQ(content::Difference(original, l), "") << "loaded without a report";
      }
      Ttrlevel back;
      ASSERT_EQ(LoadBytes(back, l.SaveToMemory(name), name), 0);
      EXPECT_EQ(content::Difference(l, back), "");
    }
  }
}

TEST(Mutation, EveryCountFieldOfEveryRealLevel) {
  const auto files = AllRealLevels();
  if (files.empty()) GTEST_SKIP() << "no real levels";
  Tally tally;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    MutateEveryCountField(path, tally);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d mutants of %zu levels in %.1f s (clean / reported / refused):\n", tally.mutants,
              files.size(), seconds);
  for (const auto& [name, counts] : tally.byClass) {
    std::printf("  %-20s %6d %6d %6d\n", name.c_str(), counts[0], counts[1], counts[2]);
  }
  std::printf("largest allocation peak of a load: %zu MiB, %s\n", tally.worstPeak >> 20,
              tally.worstPeakOf.c_str());
}

}  // namespace
