// Editing commands with their undo on a level with many items: the cost of
// one edit as the window runs it (record, refresh of the lists) and undone.
#include <benchmark/benchmark.h>

#include "inspector/edits.h"

namespace {

using namespace ruvik;

// A fourth-game level with `items` items spread over 100 rooms of 10 statics.
void MakeSession(Session& s, int items) {
  Ttrlevel& l = s.level;
  l.LoadedMarker = true;
  l.LevelVersion = kTR4;
  l.SetRoomCount(100);
  for (troom& r : l.rooms) {
    r.SetSectorCount(4, 4);
    r.SetStaticCount(10);
  }
  l.SetItemCount(items);
  for (int i = 0; i < items; ++i) {
    l.items2[i].objectId = static_cast<int16_t>(i % 400);
    l.items2[i].room = static_cast<int16_t>(i % 100);
  }
  l.SyncItemsFrom2();
  l.SetAiObjectCount(items / 10);
  s.Rebuild("");  // no catalog: generic names
}

void BM_ChangeItemXAndUndo(benchmark::State& state) {
  Session s;
  MakeSession(s, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ChangeItemX(s, 7, 3));
    benchmark::DoNotOptimize(UndoEdit(s));
  }
}
BENCHMARK(BM_ChangeItemXAndUndo)->Arg(1000)->Arg(50000);

// Duplicate rebuilds the item lists, and so does its undo (50000 items and
// 5000 AI objects stay below the 65536 entries of the combined index).
void BM_DuplicateItemAndUndo(benchmark::State& state) {
  Session s;
  MakeSession(s, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(DuplicateItem(s, 7));
    benchmark::DoNotOptimize(UndoEdit(s));
  }
}
BENCHMARK(BM_DuplicateItemAndUndo)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// A held Shift-arrow: each step merges into one history entry.
void BM_RecordNudge(benchmark::State& state) {
  Session s;
  MakeSession(s, 1000);
  for (auto _ : state) {
    const auto before = SnapshotItem(s.level, 3);
    s.level.items1[3].x += 16;
    s.level.items2[3].x = s.level.items1[3].x;
    benchmark::DoNotOptimize(RecordItemChange(s, before));
  }
}
BENCHMARK(BM_RecordNudge);

void BM_DuplicateStaticAndUndo(benchmark::State& state) {
  Session s;
  MakeSession(s, 1000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DuplicateStatic(s, 5, 2));
    benchmark::DoNotOptimize(UndoEdit(s));
  }
}
BENCHMARK(BM_DuplicateStaticAndUndo);

}  // namespace

BENCHMARK_MAIN();
