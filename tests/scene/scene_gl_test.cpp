// The scene in a shown OpenGL panel under Xvfb: what the user sees is what a
// click selects, and the view options change the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <filesystem>

#include "render/gl_panel.h"
#include "scene/helper_images.h"
#include "scene/pickname.h"
#include "scene/scene.h"
#include "scene/sector_map.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

// The view as the window holds it, on a session of a real level.
struct View {
  Session session;
  SceneState state;
  ViewOptions options;
  Td3dTexture_buffer atlas;
  TGLViewport viewport;
  TGLCamera camera;
  TxGL gl;
  TVertexBuffer_array batches;
  std::unique_ptr<GLPanel> panel;
  int builds = 0;

  explicit View(const std::string& file) {
    EXPECT_EQ(session.Open(file, RUVIK_CATALOG), 0);
    PrepareSceneBatches(batches);
    viewport.SetCamera(&camera);
    viewport.batchList = &batches;
    viewport.SetBackgroundColor(0x808000);
    panel = std::make_unique<GLPanel>(viewport, atlas);
    panel->resize(640, 480);
    QObject::connect(panel.get(), &GLPanel::deviceReady, [this] {
      BuildTexturePages(session.level, atlas, 0);
      LoadHelperTextures(atlas, ProgramFolder());
    });
    PrepareScene(state, session.level);
    viewport.renderCallback = [this] {
      RenderScene(gl, session, options, state, batches, *viewport.Device());
      ++builds;
    };
    panel->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  }

  // As the room list does: select, rebuild, centre; then the shown picture.
  QImage ShowRoom(int room) {
    session.SelectRoom(room);
    const int before = builds;
    viewport.Rebuild();
    EXPECT_TRUE(QTest::qWaitFor([&] { return builds > before; }, 5000));
    CenterCamera(viewport, state.frame);
    QCoreApplication::processEvents();
    return panel->grabFramebuffer();
  }

  // The panel pixel where a scene point shows.
  QPoint Project(Vec3 p) const {
    const Vec3 w = TransformPoint(p, viewport.world);
    const Vec3 v = TransformPoint(w, viewport.view);
    const Vec3 c = TransformPoint(v, viewport.projection);
    const float depth = v.z;  // perspective: w is the view depth
    return QPoint(int((c.x / depth + 1) / 2 * panel->width()),
                  int((1 - c.y / depth) / 2 * panel->height()));
  }
};

std::string Level(const char* name) {
  const std::string dir = RealLevelsDir();
  const std::string file = dir.empty() ? "" : dir + "/" + name;
  return std::filesystem::exists(file) ? file : "";
}

TEST(SceneGL, ClickAtAnItemsProjectedCentrePicksThatItem) {
  const std::string file = Level("tr1/TEST1.PHD");
  if (file.empty()) GTEST_SKIP() << "no shared levels";
  View view(file);
  view.session.selectedItem = -1;  // every item solid and white
  int picked = 0, seen = 0;
  for (int r = 0; r < view.session.level.numRooms; ++r) {
    if (view.session.roomItemLists[r].items.empty()) continue;
    view.options.hideItems = true;
    const QImage bare = view.ShowRoom(r);
    view.options.hideItems = false;
    const QImage shown = view.ShowRoom(r);
    for (uint16_t e : view.session.roomItemLists[r].items) {
      // The centre of the item's triangles as drawn.
      Vec3 sum;
      int n = 0;
      for (size_t i = 0; i < view.gl.Count(); ++i) {
        const tvertex_record& v = view.gl.Record(i);
        if (PickName::FromTag(v.tag) == PickName{kPickItem, e}) {
          sum = sum + Vec3{v.x, v.y, v.z};
          ++n;
        }
      }
      ASSERT_GT(n, 0) << "item " << e;
      const QPoint at = view.Project(sum * (1.0f / float(n)));
      if (!shown.rect().adjusted(2, 2, -2, -2).contains(at)) continue;
      const PickName p = PickAt(view.gl, view.viewport, at.x(), at.y());
      const bool hit = p.kind != kPickNothing;
      // An item seen there (the picture differs without items) is an item picked.
      // (Where it is not seen a pick may still find it: picking goes by
      // triangles, and see-through texels of the item are not drawn.)
      const bool itemSeen = shown.pixel(at) != bare.pixel(at);
      if (itemSeen) {
        ++seen;
        ASSERT_TRUE(hit) << "item " << e;
        EXPECT_EQ(p.kind, kPickItem) << "item " << e << " in room " << r;
        picked += p == PickName{kPickItem, e};
      }
    }
  }
  EXPECT_GE(seen, 5);
  EXPECT_GE(picked, 3);
}

TEST(SceneGL, TexturedRoomOptionChangesThePicture) {
  const std::string file = Level("tr2/WALL.TR2");
  if (file.empty()) GTEST_SKIP() << "no shared levels";
  View view(file);
  const QImage plain = view.ShowRoom(1);
  view.options.texturedRoom = true;
  const QImage textured = view.ShowRoom(1);
  ASSERT_EQ(plain.size(), textured.size());
  int differ = 0, background = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      differ += plain.pixel(x, y) != textured.pixel(x, y);
      background += (textured.pixel(x, y) & 0xFFFFFF) == 0x008080;
    }
  EXPECT_GT(differ, plain.width() * plain.height() / 10);
  EXPECT_LT(background, plain.width() * plain.height() * 9 / 10);  // the room is in view
  // Picking is unchanged: the room's faces still answer, and a click on one
  // selects its sector.
  const PickName hit = PickAt(view.gl, view.viewport, 320, 240);
  const uint8_t kind = hit.kind;
  ASSERT_TRUE(kind == kPickRoomRectangle || kind == kPickRoomTriangle);
  const ClickOutcome out = PanelClick(view.session, hit);
  EXPECT_EQ(out.page, ScenePage::FloorData);
  EXPECT_GE(out.sector.column, 1);
  EXPECT_LE(out.sector.column, view.session.level.rooms[1].numXSectors);
  EXPECT_GE(out.sector.row, 1);
  EXPECT_LE(out.sector.row, view.session.level.rooms[1].numZSectors);
}

}  // namespace

// The system OpenGL driver leaves blocks the leak checker cannot name; leaks
// are checked by the other tests.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
