// The level scene on the shared real levels: RenderScene (emit, map, sort,
// build) of the room with the most faces against the same number of bare
// vertices through the vertex layer; BuildMeshList of the level with the most
// mesh data; Pick over the largest room's scene.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "level/messages.h"
#include "scene/pickname.h"
#include "scene/scene_view.h"
#include "tests/support/test_util.h"

namespace {

using namespace ruvik;

struct Largest {
  std::string levelFile;  // level with the room of most faces
  int room = -1, faces = 0;
  std::string itemsFile;  // level with the room of most items
  int itemsRoom = -1, items = 0;
  std::string meshFile;  // level with the most mesh data
  int meshWords = 0;
};

const Largest& Find() {
  static const Largest found = [] {
    Largest l;
    SetMessageHandler([](const std::string&) {});
    ForEachRealLevel([&](const std::string& file, const Ttrlevel& level) {
      for (int r = 0; r < level.numRooms; ++r) {
        const int faces = level.rooms[r].numRectangles + level.rooms[r].numTriangles;
        if (faces > l.faces) {
          l.levelFile = file;
          l.room = r;
          l.faces = faces;
        }
      }
      std::vector<int> perRoom(level.numRooms, 0);
      for (int i = 0; i < level.numItems && size_t(i) < level.items1.size(); ++i) {
        const int room = level.items1[size_t(i)].room;
        if (room >= 0 && room < level.numRooms && ++perRoom[size_t(room)] > l.items) {
          l.itemsFile = file;
          l.itemsRoom = room;
          l.items = perRoom[size_t(room)];
        }
      }
      if (level.numMeshData > l.meshWords) {
        l.meshFile = file;
        l.meshWords = level.numMeshData;
      }
    });
    return l;
  }();
  return found;
}

struct NullPanel : HostPanel {
  int Width() const override { return 640; }
  int Height() const override { return 480; }
  void SetBackgroundColor(uint32_t) override {}
  void RequestFrame() override {}
};

// The session on the largest room, ready to rebuild, in a view that draws
// through a recording device.
struct LargestRoom {
  Session session;
  RecordingDevice device;
  NullPanel panel;
  SceneView view;
  bool ok = false;
  explicit LargestRoom(bool mostItems = false) {
    const Largest& l = Find();
    const std::string& file = mostItems ? l.itemsFile : l.levelFile;
    const int room = mostItems ? l.itemsRoom : l.room;
    if (room < 0 || session.Open(file, RUVIK_CATALOG) != 0) return;
    view.Attach(&device, &panel);
    view.SetSession(&session);
    view.OpenLevel();
    session.SelectRoom(room);
    ok = true;
  }
};

size_t sceneVertices = 0;

void RenderSceneLargestRoom(benchmark::State& state) {
  LargestRoom s;
  if (!s.ok) {
    state.SkipWithError("no shared levels");
    return;
  }
  for (auto _ : state) s.view.Build();
  sceneVertices = s.view.Layer().Count();
  state.counters["vertices"] = double(sceneVertices);
  state.counters["faces"] = Find().faces;
  state.counters["statics"] = s.view.State().counts.statics;
  state.counters["items"] = s.view.State().counts.moveables + s.view.State().counts.sprites;
}
BENCHMARK(RenderSceneLargestRoom)->Unit(benchmark::kMillisecond);

// The room with the most items, for the moveables' share.
void RenderSceneMostItemsRoom(benchmark::State& state) {
  LargestRoom s(true);
  if (!s.ok) {
    state.SkipWithError("no shared levels");
    return;
  }
  for (auto _ : state) s.view.Build();
  state.counters["vertices"] = double(s.view.Layer().Count());
  state.counters["statics"] = s.view.State().counts.statics;
  state.counters["items"] = s.view.State().counts.moveables + s.view.State().counts.sprites;
}
BENCHMARK(RenderSceneMostItemsRoom)->Unit(benchmark::kMillisecond);

// The vertex layer alone: as many bare vertices, 3 batches, 20 textures.
void BareVerticesOfTheSameCount(benchmark::State& state) {
  if (sceneVertices == 0) {
    state.SkipWithError("run with RenderSceneLargestRoom");
    return;
  }
  RecordingDevice device;
  TVertexBuffer_array batches;
  batches.Prepare(3);
  TxGL gl;
  for (auto _ : state) {
    gl.Clear(-1);
    gl.LoadIdentity();
    for (size_t i = 0; i < sceneVertices / 3; ++i) {
      gl.SetBatch(static_cast<uint16_t>(i % 3));
      gl.SetTexture(int32_t(i % 20));
      const float x = float(i % 100) * 0.02f - 1, y = float(i / 100 % 100) * 0.02f - 1;
      gl.Triangle({x, y, 0, 0, 0}, {x + 0.02f, y, 0, 1, 0}, {x, y + 0.02f, 0, 0, 1});
    }
    gl.Sort();
    gl.Build(batches, device);
  }
  state.counters["vertices"] = double(gl.Count());
}
BENCHMARK(BareVerticesOfTheSameCount)->Unit(benchmark::kMillisecond);

void BuildMeshListMostMeshData(benchmark::State& state) {
  const Largest& l = Find();
  Ttrlevel level;
  if (l.meshFile.empty() || level.Load(l.meshFile) != 0) {
    state.SkipWithError("no shared levels");
    return;
  }
  Tmesh_list list;
  for (auto _ : state) {
    BuildMeshList(list, level);
    benchmark::DoNotOptimize(list.count);
  }
  state.counters["meshes"] = list.count;
  int over = 0;
  for (const MeshListEntry& e : list.entries) over += e.overCapacity;
  state.counters["overCapacity"] = over;
  state.SetLabel(std::filesystem::path(l.meshFile).filename().string());
  state.counters["words"] = l.meshWords;
}
BENCHMARK(BuildMeshListMostMeshData)->Unit(benchmark::kMillisecond);

void PickLargestRoom(benchmark::State& state) {
  LargestRoom s;
  if (!s.ok) {
    state.SkipWithError("no shared levels");
    return;
  }
  s.view.RenderCentred();
  bool hit = false;
  for (auto _ : state) {
    hit = s.view.PickAt(320, 240).kind != kPickNothing;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit"] = hit;
  state.counters["vertices"] = double(s.view.Layer().Count());
}
BENCHMARK(PickLargestRoom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
