// Sector filters on the map and in the 3D view, camera markers, and the
// texture pages as pictures and PNG files.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "render/textures.h"
#include "scene/scene.h"
#include "scene/sector_map.h"
#include "scene/texture_pages.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_util.h"

using namespace ruvik;
using namespace scenetest;

namespace {

// A TR3 room of 4 x 3 sectors: one sector of each kind the filters know.
struct FilterRoom {
  Session s;
  FilterRoom() {
    Ttrlevel& l = s.level;
    l.LevelVersion = kTR3;
    AddRoom(l, 4, 3);
    l.floorData = {0,
                   0x8005,                         // 1: death
                   0x8006,                         // 2: climbable walls
                   0x8013,                         // 3: monkey swing
                   0x8001, 2,                      // 4: portal to room 2
                   0x8204, 0x3E00, 1,     0x8000,  // 6: switch trigger naming item 0
                   0x8004, 0x0000, 0x8001};        // 10: plain trigger naming item 1
    l.numFloorData = int32_t(l.floorData.size());
    l.SetBoxCount(2);
    l.boxes2[1].raw[7] = 0x80;                                      // box 1 blocks
    for (Sector& sector : l.rooms[0].sectors) sector.boxIndex = 0;  // box 0, open
    Set(2, 2, 1);
    Set(2, 3, 2);
    Set(3, 2, 3);
    Set(3, 3, 4);
    Set(4, 2, 6);
    Set(4, 3, 10);
    At(1, 3).roomAbove = 5;
    At(2, 1).boxIndex = 0x7FF0;  // no box
    At(3, 1).boxIndex = 1 << 4;  // the blocking box
    At(1, 1).floor = -127;       // a wall has no box to block
    At(1, 1).boxIndex = 0x7FF0;
    s.Rebuild("/nonexistent/catalog.xml");
  }
  Sector& At(int column, int row) {
    troom& r = s.level.rooms[0];
    return r.sectors[size_t(column - 1) * r.numZSectors + size_t(row - 1)];
  }
  void Set(int column, int row, uint16_t index) { At(column, row).floorDataIndex = index; }
  uint32_t Match(int column, int row, SectorFilters f) const {
    return MatchSector(s.level, s.floorData, 0, size_t(column - 1) * 3 + size_t(row - 1), f);
  }
};

TEST(SectorFilters, EachKindMatchesItsSectorsOnly) {
  FilterRoom room;
  struct Case {
    uint32_t mask;
    int type;
    std::vector<std::pair<int, int>> sectors;
  };
  const Case cases[] = {
      {kFilterDeath, -1, {{2, 2}}},
      {kFilterClimb, -1, {{2, 3}}},
      {kFilterMonkey, -1, {{3, 2}}},
      {kFilterPortal, -1, {{3, 3}, {1, 3}}},
      {kFilterTrigger, -1, {{4, 2}, {4, 3}}},
      {kFilterTrigger, 2, {{4, 2}}},
      {kFilterTrigger, 9, {}},
      {kFilterBlocked, -1, {{2, 1}, {3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    std::vector<std::pair<int, int>> got;
    for (int column = 1; column <= 4; ++column)
      for (int row = 1; row <= 3; ++row)
        if (room.Match(column, row, SectorFilters{c.mask, c.type})) got.push_back({column, row});
    std::sort(got.begin(), got.end());
    std::vector<std::pair<int, int>> want = c.sectors;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "type " << c.type;
  }
  // Several at once: each sector gets the bits it matches.
  const SectorFilters both{kFilterDeath | kFilterPortal, -1};
  EXPECT_EQ(room.Match(2, 2, both), kFilterDeath);
  EXPECT_EQ(room.Match(1, 3, both), kFilterPortal);
  EXPECT_EQ(room.Match(9, 9, both), 0u);  // outside the room
  EXPECT_EQ(FilterColour(kFilterDeath | kFilterPortal), kSectorFilterColours[1]);
}

TEST(SectorFilters, RememberedAsText) {
  const SectorFilters f{kFilterTrigger | kFilterBlocked, 3};
  EXPECT_EQ(FiltersFromText(FiltersToText(f)), f);
  EXPECT_EQ(FiltersFromText("garbage"), SectorFilters{});
  EXPECT_EQ(FiltersFromText("4096:500"), (SectorFilters{0, -1}));
}

TEST(SectorFilters, TheMapTintsMatchedCellsInsideTheirOwnColour) {
  FilterRoom room;
  const auto pixel = [](const QImage& map, int column, int row, int dx) {
    return map.pixel(1 + 12 * (column - 1) + dx, 1 + 12 * (3 - row) + 5);
  };
  const QImage plain = DrawSectorMap(room.s, 0);
  EXPECT_EQ(pixel(plain, 2, 2, 5), 0xFFFF0000u);  // death: red
  room.s.sectorFilters = SectorFilters{kFilterDeath | kFilterClimb, -1};
  const QImage tinted = DrawSectorMap(room.s, 0);
  EXPECT_EQ(pixel(tinted, 2, 2, 5), 0xFF000000u | kSectorFilterColours[1]);
  EXPECT_EQ(pixel(tinted, 2, 2, 0), 0xFFFF0000u);  // the ring keeps the rule's colour
  EXPECT_EQ(pixel(tinted, 2, 3, 5), 0xFF000000u | kSectorFilterColours[2]);
  EXPECT_EQ(pixel(tinted, 3, 2, 5), pixel(plain, 3, 2, 5));  // monkey: not asked for
}

TEST(SectorFilters, TheViewDrawsAPickableOverlayPerMatchedSector) {
  FilterRoom room;
  room.s.sectorFilters = SectorFilters{kFilterTrigger, -1};
  TxGL gl;
  SceneState state;
  EmitScene(gl, room.s, ViewOptions{}, state);
  EXPECT_EQ(state.counts.filteredSectors, 2);
  std::vector<PickName> overlay;
  for (size_t i = 0; i < gl.Count(); ++i) {
    const tvertex_record& v = gl.Record(i);
    const PickName name = PickName::FromTag(v.tag);
    if (name.kind != kPickSector) continue;
    EXPECT_EQ(v.batch, kOverlayBatch);
    overlay.push_back(name);
  }
  ASSERT_EQ(overlay.size(), 12u);  // two quads of two triangles
  // The overlay of column 4, row 3 (sector 12) selects that sector.
  const ClickOutcome click = PanelClick(room.s, PickName{kPickSector, 12});
  EXPECT_TRUE(click.handled);
  EXPECT_EQ(click.sector, (SectorCell{4, 3}));
  EXPECT_EQ(room.s.selectedColumn, 4);
  // No filters: nothing over the room.
  room.s.sectorFilters = SectorFilters{};
  EmitScene(gl, room.s, ViewOptions{}, state);
  EXPECT_EQ(state.counts.filteredSectors, 0);
}

TEST(CameraMarkers, ACameraLooksAtTheItemItsTriggerNames) {
  Session s;
  Ttrlevel& l = s.level;
  l.LevelVersion = kTR4;
  AddRoom(l, 2, 2);
  l.SetItemCount(2);
  l.items2[1].x = 5000;
  l.items2[1].y = -256;
  l.items2[1].z = 3000;
  l.SyncItemsFrom2();
  l.SetCameraCount(2);
  const int32_t at[3] = {1024, -512, 2048};
  std::memcpy(l.cameras[0].raw, at, 12);
  // Switch to camera 0 and look at item 1; camera 1 is a sink.
  l.floorData = {0, 0x8004, 0, 0x0400, 0x0000, 0x9801, 0x8004, 0, 0x8801};
  l.numFloorData = int32_t(l.floorData.size());
  l.rooms[0].sectors[0].floorDataIndex = 1;
  s.Rebuild("/nonexistent/catalog.xml");
  const auto camera = CameraMarker(s, 0);
  ASSERT_TRUE(camera.has_value());
  EXPECT_EQ(camera->x, 1024);
  EXPECT_EQ(camera->z, 2048);
  ASSERT_TRUE(camera->target.has_value());
  EXPECT_EQ(*camera->target, (std::array<int, 3>{5000, -256, 3000}));
  const auto sink = CameraMarker(s, 1);
  ASSERT_TRUE(sink.has_value());
  EXPECT_FALSE(sink->target.has_value());
  EXPECT_NE(sink->colour, camera->colour);
  EXPECT_FALSE(CameraMarker(s, 2).has_value());
  EXPECT_FALSE(FlybyMarker(s, 0).has_value());

  TxGL gl;
  SceneState state;
  state.marker = camera;
  EmitScene(gl, s, ViewOptions{}, state);
  EXPECT_EQ(state.counts.markerTriangles, 10);  // the diamond and its view wedge
  state.marker = sink;
  EmitScene(gl, s, ViewOptions{}, state);
  EXPECT_EQ(state.counts.markerTriangles, 8);
}

// Texture pages of each form, written as PNG and read back texel for texel.
TEST(TexturePages, EveryFormRoundTripsThroughPngWithItsAlpha) {
  TempDir dir;
  for (const int code : {kTR1, kTR2, kTR3, kTR4, kTRC}) {
    SCOPED_TRACE(code);
    fixture::Options options;
    options.textiles = 2;
    const fixture::Bytes file = fixture::MakeLevel(code, options);
    Ttrlevel l;
    ASSERT_EQ(l.LoadFromMemory(file.data(), file.size(), fixture::FileName(code)), 0);
    // Texels of every kind: see-through, opaque, part-transparent.
    for (size_t i = 0; i < l.textiles16.size(); ++i) l.textiles16[i] = uint8_t(i * 37 + (i >> 9));
    for (size_t i = 0; i < l.textiles32.size(); ++i) l.textiles32[i] = uint8_t(i * 53 + (i >> 10));
    const std::string folder = dir.path + "/" + std::to_string(code);
    std::filesystem::create_directories(folder);
    bool ok = false;
    std::string failed;
    ASSERT_EQ(ExportPages(l, folder, ok, failed), 2);
    ASSERT_TRUE(ok) << failed;
    for (int page = 0; page < 2; ++page) {
      char name[32];
      std::snprintf(name, sizeof name, "/page_%03d.png", page);
      const QImage back =
          QImage(QString::fromStdString(folder + name)).convertToFormat(QImage::Format_RGBA8888);
      ASSERT_EQ(back.size(), QSize(256, 256));
      const std::vector<uint8_t> want = PageToRgba(l, page);
      int transparent = 0, opaque = 0;
      for (int y = 0; y < 256; ++y) {
        ASSERT_EQ(std::memcmp(back.constScanLine(y), want.data() + size_t(y) * 1024, 1024), 0)
            << "page " << page << " row " << y;
      }
      for (size_t i = 3; i < want.size(); i += 4) {
        transparent += want[i] == 0;
        opaque += want[i] == 255;
      }
      EXPECT_GT(transparent, 0);
      EXPECT_GT(opaque, 0);
    }
  }
  // A folder that cannot take the files: the failure names the file.
  Ttrlevel l;
  const fixture::Bytes file = fixture::MakeLevel(kTR2);
  ASSERT_EQ(l.LoadFromMemory(file.data(), file.size(), fixture::FileName(kTR2)), 0);
  bool ok = true;
  std::string failed;
  EXPECT_EQ(ExportPages(l, dir.path + "/missing/folder", ok, failed), 0);
  EXPECT_FALSE(ok);
  EXPECT_NE(failed.find("page_000.png"), std::string::npos);
}

TEST(TexturePages, ObjectTexturesFacesAndThePicture) {
  Session s;
  Ttrlevel& l = s.level;
  l.LevelVersion = kTR2;
  l.numTextiles = 2;
  l.textiles16.assign(2 * 131072, 0);  // all see-through
  AddRoom(l, 2, 2);                    // rectangle with texture 0, triangle with texture 1
  AddRoom(l, 1, 1);
  l.rooms[1].rectangles10[0].texture = 0x8001;  // flag bits above the index
  const uint8_t square[16] = {0, 10, 0, 10, 0, 40, 0, 10, 0, 40, 0, 40, 0, 10, 0, 40};
  const uint8_t small[16] = {0, 20, 0, 20, 0, 30, 0, 20, 0, 30, 0, 30, 0, 20, 0, 30};
  AddObjectTexture(l, 1, square);
  AddObjectTexture(l, 1, small);
  AddObjectTexture(l, 0, small);
  EXPECT_EQ(ObjectTexturesOnPage(l, 1), (std::vector<int>{0, 1}));
  EXPECT_EQ(ObjectTextureAtPixel(l, 1, 25, 25), 1);  // the smaller one that holds it
  EXPECT_EQ(ObjectTextureAtPixel(l, 1, 12, 12), 0);
  EXPECT_EQ(ObjectTextureAtPixel(l, 1, 100, 100), -1);
  EXPECT_EQ(FacesUsingTexture(l, 1), (std::vector<FaceRef>{{0, 2, 1}, {1, 1, 1}, {1, 2, 1}}));
  EXPECT_EQ(FaceObjectTexture(l, FaceRef{1, 1, 1}), 1);
  EXPECT_EQ(FaceObjectTexture(l, FaceRef{0, 1, 1}), 0);
  EXPECT_EQ(FaceObjectTexture(l, FaceRef{0, 1, 2}), -1);
  EXPECT_EQ(FaceObjectTexture(l, FaceRef{7, 1, 1}), -1);
  EXPECT_STREQ(PageSourceForm(l), "16-bit");

  const QImage picture = PagePicture(l, 1, 2, ObjectTexturesOnPage(l, 1), 1);
  ASSERT_EQ(picture.size(), QSize(512, 512));
  // See-through texels show the checkerboard: white and light grey cells.
  EXPECT_EQ(picture.pixel(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(picture.pixel(18, 2), 0xFFCCCCCCu);
  // The highlighted texture's outline is yellow.
  EXPECT_EQ(picture.pixel(50, 40), 0xFFFFFF00u);
  EXPECT_TRUE(PagePicture(l, 2, 1, {}, -1).isNull());
}

}  // namespace
