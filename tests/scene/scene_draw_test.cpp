// What the view draws, read back from offscreen frames (EGL without a
// display where it is there): see-through texels, sub-pixel corners, vertex
// lighting, blended faces, faces without texture; and real levels.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "scene/helper_images.h"
#include "scene/offscreen.h"
#include "tests/scene/draw_fixture.h"
#include "tests/support/test_util.h"

using namespace ruvik;
using namespace drawtest;

namespace {

struct Drawn {
  QImage picture;
  SceneCounts counts;
};

// Draws room 0 (or `room`) of the session's level as the view does.
Drawn Draw(Session& s, const ViewOptions& options = {}, int room = 0, int w = 160, int h = 120) {
  OffscreenScene scene;
  std::string error;
  if (!scene.Create(w, h, error)) {
    ADD_FAILURE() << error;
    return {};
  }
  s.selectedItem = -1;
  scene.OpenLevel(s, ProgramFolder());
  s.SelectRoom(room);
  Drawn d;
  d.picture = scene.RenderRoom(s, options);
  d.counts = scene.State().counts;
  return d;
}

// Share of pixels (0..1) for which `is` holds.
double Share(const QImage& p, const std::function<bool(QRgb)>& is) {
  if (p.isNull()) return 0;
  int64_t n = 0;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) n += is(p.pixel(x, y)) ? 1 : 0;
  return double(n) / (double(p.width()) * p.height());
}

bool Near(QRgb c, int r, int g, int b, int tolerance = 40) {
  return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
         std::abs(qBlue(c) - b) <= tolerance;
}
bool Magenta(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) > 200; }

// Page 0: see-through in its left half, green in its right; page 1 red.
void SeeThroughLevel(Session& s, int version) {
  SetPages(s.level, version, 2, [](int page, int x, int) {
    if (page == 1) return kRed;
    return x < 128 ? kSeeThrough : kGreen;
  });
  const int holed = AddRectTexture(s.level, 0, 0, 0, 255, 255);
  const int red = AddRectTexture(s.level, 1, 0, 0, 255, 255);
  ruvik::troom& r = AddEmptyRoom(s.level, 4);
  AddFloor(r, 0, uint16_t(holed));
  AddFloor(r, 1024, uint16_t(red));  // a floor below it
  scenetest::OpenSession(s);
}

TEST(SceneDraw, SeeThroughTexelsShowWhatIsBehindThem) {
  for (int version : {kTR2, kTR4}) {
    Session s;
    SeeThroughLevel(s, version);
    const Drawn d = Draw(s);
    EXPECT_EQ(Share(d.picture, Magenta), 0) << version;
    EXPECT_GT(Share(d.picture, [](QRgb c) { return Near(c, 255, 0, 0); }), 0.05) << version;
    EXPECT_GT(Share(d.picture, [](QRgb c) { return Near(c, 0, 255, 0); }), 0.05) << version;
  }
}

TEST(SceneDraw, BlendedFacesAddToWhatIsBehind) {
  Session s;
  SetPages(s.level, kTR2, 2, [](int page, int, int) { return page == 0 ? kBlue : kRed; });
  const int blue = AddRectTexture(s.level, 0, 0, 0, 255, 255, 0, /*attribute*/ 2);
  const int red = AddRectTexture(s.level, 1, 0, 0, 255, 255);
  ruvik::troom& r = AddEmptyRoom(s.level, 4);
  AddFloor(r, 0, uint16_t(blue));
  AddFloor(r, 1024, uint16_t(red));
  scenetest::OpenSession(s);
  const Drawn d = Draw(s);
  // Blue added to the background (0, 128, 128) and, where the blended floor
  // covers the red one, to red; never blue alone.
  EXPECT_GT(Share(d.picture, [](QRgb c) { return Near(c, 0, 128, 255, 20); }), 0.05);
  EXPECT_GT(Share(d.picture, [](QRgb c) { return Near(c, 255, 0, 255, 20); }), 0);
  EXPECT_EQ(Share(d.picture, [](QRgb c) { return Near(c, 0, 0, 255, 20); }), 0);
}

TEST(SceneDraw, MidRangeCoordinateBytesAreSubPixelFractions) {
  // Blue in the page's left quarter, yellow elsewhere; the texture is the blue
  // quarter with every coordinate byte 127 (a converted level).
  Session s;
  SetPages(s.level, kTR3, 1, [](int, int x, int) { return x < 64 ? kBlue : kYellow; });
  const int quarter = AddRectTexture(s.level, 0, 0, 0, 63, 255, 127);
  AddFloor(AddEmptyRoom(s.level, 4), 0, uint16_t(quarter));
  scenetest::OpenSession(s);
  const Drawn d = Draw(s);
  EXPECT_GT(Share(d.picture, [](QRgb c) { return Near(c, 0, 0, 255); }), 0.05);
  EXPECT_EQ(Share(d.picture, [](QRgb c) { return Near(c, 255, 255, 0); }), 0);
}

TEST(SceneDraw, OriginalToolCornersKeepNeighboursOut) {
  // Four textures of 64 pixels side by side; the second drawn with 1/255
  // corners shows none of its neighbours' colours, however filtered.
  Session s;
  SetPages(s.level, kTR2, 1, [](int, int x, int) {
    const uint16_t band[4] = {kRed, kWhite, kBlue, kGreen};
    return band[x / 64];
  });
  const int white = AddRectTexture(s.level, 0, 64, 0, 127, 255);
  AddFloor(AddEmptyRoom(s.level, 4), 0, uint16_t(white));
  scenetest::OpenSession(s);
  const Drawn d = Draw(s, ViewOptions{}, 0, 320, 240);
  EXPECT_GT(Share(d.picture, [](QRgb c) { return Near(c, 255, 255, 255, 8); }), 0.05);
  // Any tint of red or blue is a neighbour filtered in.
  EXPECT_EQ(Share(d.picture,
                  [](QRgb c) {
                    return qRed(c) > 128 && qGreen(c) > 128 && std::abs(qRed(c) - qBlue(c)) > 8;
                  }),
            0);
}

TEST(SceneDraw, VertexLightingShadesAndTheOptionTurnsItOff) {
  struct Case {
    int version;
    int16_t lighting;
    uint16_t colour;
    int grey;  // expected level of a white texel
  } cases[] = {{kTR1, 6144, 0, 127}, {kTR2, 6144, 0, 127}, {kTR4, 0, 0x2108, 131}};
  for (const Case& c : cases) {
    Session s;
    SetPages(s.level, c.version, 1, [](int, int, int) { return kWhite; });
    if (c.version == kTR1) {
      s.level.textiles8.assign(65536, 1);
      s.level.Palette[3] = s.level.Palette[4] = s.level.Palette[5] = 63;
    }
    const int white = AddRectTexture(s.level, 0, 0, 0, 255, 255);
    AddFloor(AddEmptyRoom(s.level, 4), 0, uint16_t(white), c.lighting, c.colour);
    scenetest::OpenSession(s);
    const Drawn lit = Draw(s);
    EXPECT_GT(Share(lit.picture, [&](QRgb p) { return Near(p, c.grey, c.grey, c.grey, 6); }), 0.05)
        << c.version;
    ViewOptions off;
    off.lighting = false;
    const Drawn flat = Draw(s, off);
    EXPECT_GT(Share(flat.picture, [](QRgb p) { return Near(p, 252, 252, 252, 6); }), 0.05)
        << c.version;
    EXPECT_EQ(Share(flat.picture, [&](QRgb p) { return Near(p, c.grey, c.grey, c.grey, 6); }), 0)
        << c.version;
  }
}

TEST(SceneDraw, FacesWithoutTextureAreGreyAndCounted) {
  Session s;
  SetPages(s.level, kTR2, 1, [](int, int, int) { return kGreen; });
  const int green = AddRectTexture(s.level, 0, 0, 0, 255, 255);
  ruvik::troom& r = AddEmptyRoom(s.level, 4);
  AddFloor(r, 0, uint16_t(green + 5));  // past the object textures
  scenetest::OpenSession(s);
  const Drawn d = Draw(s);
  EXPECT_EQ(d.counts.untexturedFaces, 1);
  EXPECT_EQ(d.counts.skippedFaces, 0);
  EXPECT_EQ(d.counts.rectangles, 1);
  EXPECT_GT(Share(d.picture, [](QRgb c) { return Near(c, 128, 128, 128, 6); }), 0.05);
}

// ---- real levels -------------------------------------------------------

std::string Level(const char* name) {
  const std::string dir = RealLevelsDir();
  const std::string file = dir.empty() ? "" : dir + "/" + name;
  return std::filesystem::exists(file) ? file : "";
}

// The same test level of the third and the fourth game: the third's
// coordinate bytes are 127, the fourth's are placed by pixel bounds.
TEST(SceneDrawReal, ThirdAndFourthGameTestLevelLookAlike) {
  const std::string tr3 = Level("tr3/TEST1.TR2"), tr4 = Level("tr4/TEST1.TR4");
  if (tr3.empty() || tr4.empty()) GTEST_SKIP() << "no shared levels";
  Session a, b;
  ASSERT_EQ(a.Open(tr3, RUVIK_CATALOG), 0);
  ASSERT_EQ(b.Open(tr4, RUVIK_CATALOG), 0);
  ViewOptions options;
  options.hideItems = true;
  const QImage pa = Draw(a, options, 0, 320, 240).picture,
               pb = Draw(b, options, 0, 320, 240).picture;
  ASSERT_FALSE(pa.isNull());
  ASSERT_EQ(pa.size(), pb.size());
  // Mean absolute difference per channel, over the whole picture.
  double diff = 0;
  for (int y = 0; y < pa.height(); ++y)
    for (int x = 0; x < pa.width(); ++x) {
      const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
      diff += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
              std::abs(qBlue(p) - qBlue(q));
    }
  diff /= 3.0 * pa.width() * pa.height();
  EXPECT_LT(diff, 12) << "mean difference per channel";
}

TEST(SceneDrawReal, NoRoomOfAnySharedLevelShowsSeeThroughTexelsAsMagenta) {
  const auto levels = AllRealLevels();
  if (levels.empty()) GTEST_SKIP() << "no shared levels";
  OffscreenScene scene;
  std::string error;
  ASSERT_TRUE(scene.Create(160, 120, error)) << error;
  for (const std::string& file : levels) {
    Session s;
    if (s.Open(file, RUVIK_CATALOG) != 0) continue;
    s.selectedItem = -1;
    scene.OpenLevel(s, ProgramFolder());
    for (int r = 0; r < s.level.numRooms; ++r) {
      s.SelectRoom(r);
      const QImage p = scene.RenderRoom(s, ViewOptions{});
      EXPECT_LT(Share(p, Magenta), 0.01) << file << " room " << r;
      EXPECT_EQ(scene.State().counts.skippedFaces, 0) << file << " room " << r;
    }
  }
}

}  // namespace

// The OpenGL driver's own blocks are still held at exit.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  // No window is shown: the offscreen platform starts with or without a display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
