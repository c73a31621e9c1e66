// What points at what in the window: the "Triggered by" list, the command
// links of the Floor Data page, the "Cameras and sinks", "Texture pages" and
// "Sector filters" pages, on every shared level.
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>

#include "app/cameras_page.h"
#include "app/command_links.h"
#include "app/sector_filters_page.h"
#include "app/sector_map_box.h"
#include "app/texture_pages_page.h"
#include "app/triggered_by_list.h"
#include "tests/app/window_fixture.h"

using namespace ruvik;
using namespace windowtest;

namespace {

// Keeps only the real level paths that Load accepts with result 0. A load that throws is dropped
// like any other non-zero result, so the tests below run only on levels that open, and they skip
// when there are none.
std::vector<std::string> SharedLevels() {
  std::vector<std::string> out;
  for (const std::string& path : AllRealLevels()) {
    Ttrlevel l;
    try {
      if (l.Load(path) == 0) out.push_back(path);
    } catch (const std::exception&) {
    }
  }
  return out;
}

TEST(RelationsWindow, TriggeredByListsAndGoesToTheSector) {
  const auto levels = SharedLevels();
  if (levels.empty()) GTEST_SKIP() << "no shared levels";
  Window w;
  int wentTo = 0;
  for (const std::string& path : levels) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(w->OpenLevel(QString::fromStdString(path)));
    const Session& s = w.session();
    QListWidget* list = w->items->triggeredBy->List;
    for (int item = 0; item < int(s.itemList.size()); ++item) {
      w->SelectItem(item);
      const auto refs = ItemReferences(s.relations, item);
      if (refs.empty()) {
        // An item with no references still shows one entry, so the list count is 1 and not 0.
        ASSERT_EQ(list->count(), 1);
        continue;
      }
      QStringList want;
      for (const auto& ref : refs)
        want << QString::fromStdString(
            TriggeredByText(s.level, s.catalog, s.floorData, s.relations, ref));
      ASSERT_EQ(Entries(list), want);
      const TriggerLine line =
          DescribeTrigger(s.level, s.catalog, s.floorData, s.relations, refs[0].trigger);
      // A trigger whose room is negative has no sector to go to, so the jump is not checked and
      // the next item is tried.
      if (line.room < 0) continue;
      // A double click on the first entry must select the trigger's room, column and row, and
      // switch to the Floor Data page showing that sector's detail lines.
      w->items->triggeredBy->ListDblClick(list->item(0));
      EXPECT_EQ(s.selectedRoom, line.room);
      EXPECT_EQ(w->rooms->ListBox1->currentRow(), line.room);
      EXPECT_EQ(s.selectedColumn, line.column);
      EXPECT_EQ(s.selectedRow, line.row);
      EXPECT_EQ(w->PageControl1->currentWidget(), w->floorDataPage);
      EXPECT_EQ(MemoLines(w->floorDataPage->Memo2),
                Lines(s.SectorFloorData(line.column, line.row).details));
      // The page's links are the sector's commands that lead somewhere, and
      // the item link selects the item again.
      const auto links =
          SectorCommandLinks(s.level, s.catalog, s.floorData, line.room, line.column, line.row);
      ASSERT_EQ(w->floorDataPage->links->count(), int(links.size()));
      for (size_t k = 0; k < links.size(); ++k) {
        if (links[k].kind != TargetKind::kItem || links[k].target != item) continue;
        // Selecting item 0 first means that, for any other item, the later current-row check can
        // only pass because Follow selected it.
        w->SelectItem(0);
        w->floorDataPage->links->Follow(int(k));
        EXPECT_EQ(w->items->ListBox2->currentRow(), item);
        EXPECT_EQ(w->PageControl1->currentWidget(), w->items);
        break;
      }
      ++wentTo;
      break;  // one item per level is enough for the jump
    }
  }
  // wentTo counts the levels whose jump was checked. At least one shared level must have an item
  // whose first trigger lies in a room.
  EXPECT_GT(wentTo, 0);
}

TEST(RelationsWindow, CamerasPageListsCamerasAndMarksTheSelectedOne) {
  const auto levels = SharedLevels();
  if (levels.empty()) GTEST_SKIP() << "no shared levels";
  Window w;
  int marked = 0;
  for (const std::string& path : levels) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(w->OpenLevel(QString::fromStdString(path)));
    const Session& s = w.session();
    const auto cameras = ListCameras(s.level, s.relations);
    const auto flybys = ListFlybyCameras(s.level);
    // The list holds the ordinary cameras followed by the flyby cameras, so its count is the sum
    // of the two.
    ASSERT_EQ(w->cameras->CameraList->count(), int(cameras.size() + flybys.size()));
    // Right after opening there is no marker; GoToCamera is what sets one.
    EXPECT_FALSE(w->Scene().marker.has_value());
    if (cameras.empty()) continue;
    EXPECT_EQ(w->cameras->CameraList->item(0)->text().toStdString(), CameraText(cameras[0]));
    w->GoToCamera(0, false);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->cameras);
    EXPECT_EQ(w->cameras->CameraList->currentRow(), 0);
    ASSERT_TRUE(w->Scene().marker.has_value());
    EXPECT_EQ(w->Scene().marker->x, cameras[0].x);
    // The triggers list shows the triggers that name camera 0 together with those that name sink
    // 0. An empty result still shows one row, hence the max with 1.
    auto users = TriggersNaming(s.relations, TargetKind::kCamera, 0);
    const auto sinks = TriggersNaming(s.relations, TargetKind::kSink, 0);
    users.insert(users.end(), sinks.begin(), sinks.end());
    EXPECT_EQ(w->cameras->CameraTriggers->count(), std::max<int>(1, int(users.size())));
    if (!flybys.empty()) {
      // A flyby camera is reached by its sequence number, with true as the second argument, and
      // the marker moves to it.
      w->GoToCamera(flybys[0].sequence, true);
      EXPECT_EQ(w->Scene().marker->x, flybys[0].x);
    }
    ++marked;
  }
  EXPECT_GT(marked, 0);
}

TEST(RelationsWindow, TexturePagesShowEveryPageAndExportThem) {
  const auto levels = SharedLevels();
  if (levels.empty()) GTEST_SKIP() << "no shared levels";
  Window w;
  for (const std::string& path : levels) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(w->OpenLevel(QString::fromStdString(path)));
    const Ttrlevel& l = w.session().level;
    TexturePagesPage* page = w->texturePages;
    // There is one choice per texture page. A level with no pages has nothing more to check.
    ASSERT_EQ(page->PageChoice->count(), l.numTextiles);
    if (l.numTextiles == 0) continue;
    EXPECT_EQ(page->CurrentPage(), 0);
    // The 256 x 256 page is shown as 512 x 512, twice the page size, when the page is first
    // chosen.
    EXPECT_EQ(page->Picture->pixmap().size(), QSize(512, 512));
    // A click on an object texture of the last page lists its faces.
    const int last = l.numTextiles - 1;
    page->PageChoice->setCurrentIndex(last);
    const auto onPage = ObjectTexturesOnPage(l, last);
    if (!onPage.empty()) {
      const TextureBounds b = GetTextureBounds(l, onPage[0]);
      // The centre of the bounds may also lie inside a smaller object texture, and the smallest
      // one is picked. So the picked texture is read back as t instead of being taken as
      // onPage[0]. The face list then holds one entry more than the faces that use t.
      page->PictureClick((b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2);
      const int t = page->CurrentTexture();
      ASSERT_GE(t, 0);
      EXPECT_EQ(page->TextureFaces->count(), int(FacesUsingTexture(l, t).size()) + 1);
    }
  }
  // Export runs once, on the last level opened, into a temporary folder that the test dialogs give
  // as the answer. Each page must appear with a three-digit index, so page 7 becomes page_007.png.
  TempDir out;
  w.dialogs->exportFolder = QString::fromStdString(out.path);
  w->Action("ExportPages1")->trigger();
  const Ttrlevel& l = w.session().level;
  for (int page = 0; page < l.numTextiles; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "/page_%03d.png", page);
    EXPECT_TRUE(std::filesystem::exists(out.path + name)) << name;
  }
  // A folder that is not there: the window says so.
  w.messages.texts.clear();
  // Exporting to a folder that does not exist fails. One message is expected when there are pages
  // to write, and none for a level that has no pages.
  EXPECT_FALSE(w->ExportPagesTo(QString::fromStdString(out.path + "/missing")));
  EXPECT_EQ(w.messages.texts.size(), l.numTextiles > 0 ? 1u : 0u);
}

TEST(RelationsWindow, SectorFiltersTintTheMapAndAreRemembered) {
  FixtureLevels fixtures;
  {
    Window w;
    ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(3))));
    w->filters->FilterChecks[1]->setChecked(true);  // death
    w->filters->FilterChecks[4]->setChecked(true);  // portals
    w->filters->FilterTriggerType->setCurrentIndex(3);
    // The two ticked boxes give the death and portal bits, and trigger type index 3 is kept as 2
    // in the session's filters.
    const SectorFilters want{kFilterDeath | kFilterPortal, 2};
    EXPECT_EQ(w.session().sectorFilters, want);
    // The filters are written to the settings as soon as they change, in the form FiltersToText
    // gives, before the window closes.
    EXPECT_EQ(QSettings("RuvikInspect", "RuvikInspect").value("view/sectorFilters").toString(),
              QString::fromStdString(FiltersToText(want)));
    // The map drawn now is the one the session's filters give.
    const QImage map = DrawSectorMap(w.session(), w.session().selectedRoom);
    EXPECT_EQ(w->GroupBox3->Picture(), map);
    w->close();
  }
  // A window that does not clear the settings comes back with the filters.
  WindowOptions options;
  options.openGL = false;
  options.programFolder = RUVIK_APP_FOLDER;
  options.dialogs = std::make_unique<TestDialogs>();
  TForm1 again(std::move(options));
  EXPECT_EQ(again.session().sectorFilters, (SectorFilters{kFilterDeath | kFilterPortal, 2}));
  EXPECT_TRUE(again.filters->FilterChecks[1]->isChecked());
  EXPECT_EQ(again.filters->FilterTriggerType->currentIndex(), 3);
}

}  // namespace
