// Floor data decoding and sector texts: per word on the largest real level
// and on a generated level with a million floor data words.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "inspector/floordata.h"
#include "inspector/relations.h"
#include "tests/support/test_util.h"

namespace {

using ruvik::Ttrlevel;

// The real level with the most floor data.
std::string LargestRealFloorData() {
  return BestRealLevel([](const Ttrlevel& l) { return l.numFloorData; });
}

// A million words of realistic lists: portals, slopes, triggers with
// several commands and camera words.
Ttrlevel GeneratedFloorData(size_t words) {
  Ttrlevel l;
  std::mt19937 rng(1);
  l.floorData.push_back(0);
  while (l.floorData.size() + 12 < words) {
    switch (rng() % 4) {
      case 0:
        l.floorData.insert(l.floorData.end(), {0x8001, uint16_t(rng() % 100)});
        break;
      case 1:
        l.floorData.insert(l.floorData.end(), {0x0002, 0x0101, 0x8001, 7});
        break;
      case 2:
        l.floorData.insert(l.floorData.end(),
                           {0x8204, 0x3E00, 5, 0x0003, 0x0401, 0x0102, 0x1C04, 0x8007});
        break;
      default:
        l.floorData.insert(l.floorData.end(), {0x0005, 0x8004, 0x3E00, 0x0402, 0x8101});
        break;
    }
  }
  l.numFloorData = static_cast<int32_t>(l.floorData.size());
  return l;
}

void Decode(benchmark::State& state, const Ttrlevel& l) {
  for (auto _ : state) benchmark::DoNotOptimize(ruvik::DecodeFloorData(l));
  // Seconds per word, printed with its unit prefix (n = nanoseconds).
  state.counters["per_word"] =
      benchmark::Counter(double(state.iterations()) * l.numFloorData,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["words"] = l.numFloorData;
}

void DecodeGenerated(benchmark::State& state) {
  static const Ttrlevel l = GeneratedFloorData(1000000);
  Decode(state, l);
}
BENCHMARK(DecodeGenerated)->Unit(benchmark::kMillisecond);

// The real level with the most floor data, loaded once; null without real levels.
const Ttrlevel* LargestReal(benchmark::State& state) {
  static const std::string path = LargestRealFloorData();
  static Ttrlevel level;
  static const bool loaded = !path.empty() && level.Load(path) == 0;
  if (!loaded) {
    state.SkipWithError("no real levels");
    return nullptr;
  }
  state.SetLabel(std::filesystem::path(path).filename().string());
  return &level;
}

void DecodeLargestReal(benchmark::State& state) {
  if (const Ttrlevel* l = LargestReal(state)) Decode(state, *l);
}
BENCHMARK(DecodeLargestReal)->Unit(benchmark::kMicrosecond);

void AllSectorTexts(benchmark::State& state) {
  const Ttrlevel* level = LargestReal(state);
  if (!level) return;
  const Ttrlevel& l = *level;
  const ruvik::FloorData fd = ruvik::DecodeFloorData(l);
  ruvik::ObjectCatalog catalog{};
  size_t sectors = 0;
  for (auto _ : state) {
    sectors = 0;
    for (int r = 0; r < l.numRooms; ++r) {
      const ruvik::troom& room = l.rooms[r];
      for (int x = 1; x <= room.numXSectors; ++x) {
        for (int z = 1; z <= room.numZSectors; ++z, ++sectors) {
          benchmark::DoNotOptimize(ruvik::ShowSectorFloorData(l, fd, catalog, r, x, z));
        }
      }
    }
  }
  state.counters["sectors"] = double(sectors);
}
BENCHMARK(AllSectorTexts)->Unit(benchmark::kMillisecond);

// The relation index of the largest level, built from its decode; compare
// with DecodeLargestReal (the index must cost at most a fifth of it more).
void BuildRelationsLargestReal(benchmark::State& state) {
  const Ttrlevel* level = LargestReal(state);
  if (!level) return;
  const ruvik::FloorData fd = ruvik::DecodeFloorData(*level);
  size_t triggers = 0, bytes = 0;
  for (auto _ : state) {
    const ruvik::RelationIndex index = ruvik::BuildRelations(*level, fd);
    triggers = index.triggers.size();
    bytes = index.MemoryBytes();
    benchmark::DoNotOptimize(index);
  }
  state.counters["triggers"] = double(triggers);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BuildRelationsLargestReal)->Unit(benchmark::kMicrosecond);

// Decode and index together, as opening a level does.
void DecodeAndRelationsLargestReal(benchmark::State& state) {
  const Ttrlevel* level = LargestReal(state);
  if (!level) return;
  for (auto _ : state) {
    const ruvik::FloorData fd = ruvik::DecodeFloorData(*level);
    benchmark::DoNotOptimize(ruvik::BuildRelations(*level, fd));
  }
}
BENCHMARK(DecodeAndRelationsLargestReal)->Unit(benchmark::kMicrosecond);

// One "Triggered by" lookup: the references naming an item, as the items
// page lists them; the items are visited in turn.
void TriggeredByLookup(benchmark::State& state) {
  const Ttrlevel* level = LargestReal(state);
  if (!level) return;
  const ruvik::FloorData fd = ruvik::DecodeFloorData(*level);
  const ruvik::RelationIndex index = ruvik::BuildRelations(*level, fd);
  const int items = std::max(1, std::min<int>(level->numItems, 1024));
  int item = 0;
  size_t found = 0;
  for (auto _ : state) {
    const auto refs = ruvik::ItemReferences(index, item);
    found += refs.size();
    benchmark::DoNotOptimize(refs);
    item = item + 1 == items ? 0 : item + 1;
  }
  state.counters["refs_per_lookup"] = double(found) / double(state.iterations());
}
BENCHMARK(TriggeredByLookup)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
