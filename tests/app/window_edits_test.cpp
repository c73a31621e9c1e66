// The window as a modder uses it: nothing of the last level stays after
// Open, controls the game does not hold are disabled and say why, exact
// values, the filter, the jumps of the searches, deleting an item, the map
// of a long room, and the small faults of the status bar and the dialogs.
#include <QAction>
#include <QFileInfo>
#include <QFontInfo>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <filesystem>

#include "app/sector_map_box.h"
#include "inspector/edits.h"
#include "inspector/exact_edits.h"
#include "inspector/navigator.h"
#include "render/gl_panel.h"
#include "tests/app/window_fixture.h"

using namespace ruvik;
using namespace windowtest;

namespace {

// Rows of the item list that are shown.
std::vector<int> ShownRows(QListWidget* list) {
  std::vector<int> rows;
  for (int i = 0; i < list->count(); ++i)
    if (!list->item(i)->isHidden()) rows.push_back(i);
  return rows;
}

TEST(WindowAfterOpen, PanelsShowTheNewLevelOrNothing) {
  FixtureLevels fixtures;
  Window w;
  ItemsPage* p = w->items;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(kTR2))));
  w->SelectItem(1);
  p->SpinEdit7->setValue(777);  // typed, not applied
  w->SelectRoom(1);
  w->ShowSector(1, 1);
  ASSERT_FALSE(w->statusPanel1->text().isEmpty());

  // Another level: the first item is selected and shown, not the old one.
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(kTR4))));
  Session& s = w.session();
  EXPECT_EQ(p->ListBox2->currentRow(), 0);
  EXPECT_EQ(s.selectedItem, 0);
  const ItemValues first = ReadItem(s.level, 0);
  EXPECT_EQ(p->SpinEdit7->value(), first.x);
  EXPECT_EQ(p->SpinEdit1->value(), first.objectId);
  EXPECT_TRUE(w->statusPanel1->text().isEmpty());
  EXPECT_TRUE(w->floorDataPage->Memo2->toPlainText().isEmpty());
  // "Change -X-" writes what the box shows into the new level's item.
  p->Button11->click();
  EXPECT_FALSE(w->isWindowModified());  // the same value: nothing to record
  EXPECT_EQ(ReadItem(s.level, 0).x, first.x);

  // A level without rooms: no room text, no flags, no item fields, no edits.
  // (Object files in level layout have no rooms.)
  const std::string empty = fixtures.dir.path + "/empty.tr2";
  {
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTR2), "a.tr2"), 0);
    l.SetRoomCount(0);
    WriteFile(empty, l.SaveToMemory(empty));
  }
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(empty)));
  EXPECT_EQ(w->rooms->ListBox1->count(), 0);
  EXPECT_TRUE(w->rooms->Memo1->toPlainText().isEmpty());
  EXPECT_FALSE(w->rooms->CheckBox11->isEnabled());
  EXPECT_FALSE(w->rooms->CheckBox11->isChecked());
  EXPECT_EQ(w->statics->ListBox4->count(), 0);
  EXPECT_TRUE(w->statusPanel1->text().isEmpty());
  EXPECT_EQ(p->ListBox2->currentRow(), -1);
  EXPECT_EQ(p->Label2->text(), "Obj.ID:");
  EXPECT_TRUE(p->SpinEdit7->text().isEmpty());
  for (QWidget* b : {static_cast<QWidget*>(p->Button11), static_cast<QWidget*>(p->Button2),
                     static_cast<QWidget*>(p->ButtonDelete), static_cast<QWidget*>(p->Button6)})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_EQ(p->Button11->toolTip(), "Select an item of the open level first.");
  p->Button11->click();
  EXPECT_FALSE(w->isWindowModified());
}

TEST(WindowGames, ControlsTheGameDoesNotHoldAreDisabledAndSayWhy) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(kTR2))));
  w->SelectItem(0);
  RoomsPage* r = w->rooms;
  for (QRadioButton* b : {r->RadioButton9, r->RadioButton10, r->RadioButton11}) {
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->toolTip(), "Only fifth-game levels (.trc) store the weather.");
  }
  r->RadioButton10->click();  // disabled: nothing happens
  EXPECT_FALSE(w->isWindowModified());
  // The handler itself refuses too, and says why.
  r->RadioButton10->setChecked(true);
  r->RadioButton10Click();
  EXPECT_FALSE(w->isWindowModified());
  EXPECT_FALSE(w.session().history.CanUndo());
  EXPECT_FALSE(w->items->Button3->isEnabled());
  EXPECT_EQ(w->items->Button3->toolTip(), "The first three games keep no OCB in their items.");
  EXPECT_TRUE(w->items->ButtonIntensity2->isEnabled());  // the second game holds it

  // A fifth-game level holds both.
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(kTRC))));
  w->SelectItem(0);
  EXPECT_TRUE(r->RadioButton10->isEnabled());
  EXPECT_TRUE(w->items->Button3->isEnabled());
  EXPECT_FALSE(w->items->ButtonIntensity2->isEnabled());
  r->RadioButton10->click();
  EXPECT_TRUE(w->isWindowModified());
  EXPECT_EQ(Weather(w.session().level), 1);
}

TEST(WindowStatics, DuplicateInAFullRoomStatesTheRealCount) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(kTR2))));
  Session& s = w.session();
  s.level.rooms[1].SetStaticCount(52);
  w->SelectRoom(1);
  w->statics->SelectRow(0);
  w.messages.texts.clear();
  w->statics->Button10->click();
  EXPECT_EQ(w.messages.texts, std::vector<std::string>{"This room already holds 52 static "
                                                       "meshes; a room holds at most 50: no copy "
                                                       "was made."});
  EXPECT_EQ(s.level.rooms[1].numStatics, 52);
  // Exact values of a static, saved in the level.
  w->statics->SelectRow(3);
  w->statics->SpinEdit10->setValue(3001);
  w->statics->Button15->click();
  w->statics->StaticAngleEdit->setValue(270);
  w->statics->StaticAngleButton->click();
  const StaticValues v = ReadStatic(s.level, 1, 3);
  EXPECT_EQ(v.x, 3001);
  EXPECT_EQ(v.angle, 49152);
  EXPECT_EQ(w->statics->SpinEdit10->value(), 3001);
}

TEST(WindowMap, ALongRoomsMapScrollsAndItsLastRowIsClickable) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->HasView());
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(kTR2))));
  Session& s = w.session();
  s.level.rooms[0].SetSectorCount(110, 20);  // 20 x 110 sectors
  w->SelectRoom(0);
  w->Action("HideRoomsGridbox1")->trigger();
  QApplication::processEvents();
  w->UpdateMap();
  SectorMapBox* box = w->GroupBox3;
  ASSERT_EQ(box->Picture().height(), 110 * 12 + 1);
  // The box stays inside the view.
  EXPECT_LE(box->height(), box->parentWidget()->height());
  EXPECT_LE(box->width(), box->parentWidget()->width());
  // The bottom line (row 1) is brought into sight and clicked.
  const QPoint cell(1 + 12 * 19 + 5, 1 + 12 * 109 + 5);  // column 20, row 1
  box->EnsureVisible(cell.x(), cell.y());
  const QPoint inView = box->Image1->mapTo(box->scroll->viewport(), cell);
  EXPECT_TRUE(box->scroll->viewport()->rect().contains(inView));
  QTest::mouseClick(box->Image1, Qt::LeftButton, Qt::NoModifier, cell);
  EXPECT_EQ(s.selectedColumn, 20);
  EXPECT_EQ(s.selectedRow, 1);
  EXPECT_EQ(w->statusPanel1->text(), "Column:20 Row:1");
}

TEST(WindowSmallFaults, RecentGaugeAndCutTextures) {
  FixtureLevels fixtures;
  Window w;
  const std::string path = fixtures.dir.path + "/gone.tr2";
  WriteFile(path, fixture::MakeLevel(kTR2));
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(path)));
  // The gauge says nothing at rest.
  EXPECT_TRUE(w->Gauge1->text().isEmpty());
  const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  ASSERT_TRUE(w->RecentFiles().contains(absolute));
  // A recent level that is gone is told once and leaves the list.
  std::filesystem::remove(path);
  w.messages.texts.clear();
  EXPECT_FALSE(w->OpenLevel(absolute));
  EXPECT_EQ(w.messages.texts.size(), 1u);
  EXPECT_FALSE(w->RecentFiles().contains(absolute));

  // A room whose object textures were cut: the status bar says why.
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(kTR2))));
  Session& s = w.session();
  EXPECT_TRUE(w->statusNote->text().isEmpty());
  ASSERT_GT(CountMissingFaceTextures(s.level, 1).faces, 0);
  s.level.SetObjectTextureCount(0);
  w->SelectRoom(1);
  EXPECT_EQ(w->statusNote->text().toStdString(), MissingTexturesNote(s.level, 1));
  EXPECT_TRUE(w->statusNote->text().startsWith("Room 1: "));
  // The floor data texts line up in a fixed-width font.
  EXPECT_TRUE(QFontInfo(w->floorDataPage->Memo2->font()).fixedPitch());
  EXPECT_TRUE(QFontInfo(w->floorDataPage->Memo3->font()).fixedPitch());
}

TEST(WindowFinding, FilterThisRoomOnlyAndThePlacementSearchJumps) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(kTR4))));
  Session& s = w.session();
  ItemsPage* p = w->items;
  const int count = p->ListBox2->count();
  ASSERT_GE(count, 2);
  std::vector<int> all(count);
  for (int i = 0; i < count; ++i) all[i] = i;
  EXPECT_EQ(ShownRows(p->ListBox2), all);
  int objectId = 0, room = 0;
  ASSERT_TRUE(CombinedItem(s.level, 1, objectId, room));
  p->ItemFilter->setText(QString("id:%1").arg(objectId));
  std::vector<int> expected;
  for (int i = 0; i < count; ++i)
    if (ItemMatchesFilter(s, i, "id:" + std::to_string(objectId))) expected.push_back(i);
  EXPECT_EQ(ShownRows(p->ListBox2), expected);
  EXPECT_FALSE(expected.empty());
  p->ItemFilter->clear();
  w->SelectRoom(room);
  p->ThisRoomOnly->setChecked(true);
  for (int row : ShownRows(p->ListBox2)) {
    int id = 0, r = 0;
    CombinedItem(s.level, row, id, r);
    EXPECT_EQ(r, room);
  }
  p->ThisRoomOnly->setChecked(false);
  EXPECT_EQ(ShownRows(p->ListBox2), all);

  // "Find Next" of a moveable: its item, its room and its sector, on the items page.
  w->PageControl1->setCurrentIndex(0);
  ASSERT_GT(p->ComboBox1->count(), 0);
  p->ComboBox1->setCurrentIndex(0);
  w.messages.texts.clear();
  p->ComboBox1Change();
  if (w.messages.texts.empty()) {
    EXPECT_EQ(w->PageControl1->currentWidget(), p);
    EXPECT_GE(s.selectedItem, 0);
    EXPECT_EQ(p->ListBox2->currentRow(), s.selectedItem);
    int column = 0, row = 0;
    if (ItemSector(s.level, s.selectedItem, column, row)) {
      EXPECT_EQ(s.selectedColumn, column);
      EXPECT_EQ(s.selectedRow, row);
    }
  }
}

TEST(WindowDelete, DeleteAnItemUndoAndRefusal) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(kTR4))));
  Session& s = w.session();
  ItemsPage* p = w->items;
  const int items = s.level.numItems;
  const int entries = p->ListBox2->count();
  const Item2 second = s.level.items2[1];
  w->SelectItem(0);
  w->Action("DeleteItem1")->trigger();
  EXPECT_EQ(s.level.numItems, items - 1);
  EXPECT_EQ(p->ListBox2->count(), entries - 1);
  EXPECT_EQ(p->ListBox2->currentRow(), -1);
  EXPECT_FALSE(p->ButtonDelete->isEnabled());
  EXPECT_EQ(std::memcmp(&s.level.items2[0], &second, sizeof second), 0);
  EXPECT_TRUE(w->Action("Undo1")->text().contains("Delete Item"));
  w->Action("Undo1")->trigger();
  EXPECT_EQ(s.level.numItems, items);
  EXPECT_EQ(p->ListBox2->count(), entries);
  EXPECT_FALSE(w->isWindowModified());

  // An item a trigger names is not deleted: the message lists the trigger.
  ItemWordReference named;
  bool found = false;
  for (const ItemWordReference& r : FindItemReferences(s.level)) {
    if (r.item < items) {
      named = r;
      found = true;
      break;
    }
  }
  if (!found) {
    s.level.floorData = {0, 0x8000 | 4, 0x3E00, 0x8000 | 1};
    s.level.numFloorData = 4;
    s.FloorDataChanged();
    named.item = 1;
  }
  w->SelectItem(named.item);
  w.messages.texts.clear();
  p->ButtonDelete->click();
  ASSERT_EQ(w.messages.texts.size(), 1u);
  EXPECT_EQ(w.messages.texts[0].rfind("Item " + std::to_string(named.item) + " was not deleted", 0),
            0u)
      << w.messages.texts[0];
  EXPECT_EQ(s.level.numItems, items);
}

TEST(WindowView, WheelZoomDefaultBackgroundAndCenterCameraKey) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->HasView());
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(kTR2))));
  TGLCamera* camera = w->Viewport().Camera();
  ASSERT_NE(camera, nullptr);
  const double zoom = camera->zoom;
  QWidget* view = w->View();
  const QPointF centre(view->width() / 2.0, view->height() / 2.0);
  QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
  EXPECT_GT(camera->zoom, zoom);
  // "Center Camera" from its key puts the zoom back.
  EXPECT_EQ(w->Action("CenterCamera1")->shortcut(), QKeySequence("F6"));
  w->Action("CenterCamera1")->trigger();
  EXPECT_EQ(camera->zoom, 0);
  w->Action("BackgroundcolorWhite1")->trigger();
  EXPECT_EQ(w->Viewport().backgroundColor, 0xFFFFFFu);
  w->Action("BackgroundcolorDefault1")->trigger();
  EXPECT_EQ(w->Viewport().backgroundColor, 0x808000u);
  EXPECT_EQ(w->Action("BackgroundcolorDefault1")->text(), "Background color - Default");
}

}  // namespace
