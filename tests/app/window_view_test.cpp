// The window's controls of the 3D view: ranges, the flip, picking across
// rooms, free flight with Go To, the neighbours' links and Help > Controls.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextBlock>

#include "app/view_controller.h"
#include "render/gl_panel.h"
#include "tests/app/window_fixture.h"

using namespace ruvik;
using namespace windowtest;

namespace {

// Builds the path of `name` under RealLevelsDir() and returns it only if that file exists. An
// unset folder gives an empty path, which fails the exists check, so the result is also empty and
// callers skip the test.
std::string SharedLevel(const char* name) {
  const std::string dir = RealLevelsDir();
  const std::string file = dir.empty() ? "" : dir + "/" + name;
  return std::filesystem::exists(file) ? file : "";
}

// The first panel pixel (on a grid) whose pick is accepted by `want`.
template <typename F>
bool FindPick(Window& w, F want, QPoint& at, PickName& hit) {
  GLPanel* view = w->View();
  view->grabFramebuffer();  // the scene is built and the transforms set
  // Scans every fifth pixel from (4,4), row by row, so the first accepted pick is the topmost,
  // then leftmost, grid point. When nothing matches it returns false, and `hit` holds the last
  // pick tried.
  for (int y = 4; y < view->height(); y += 5)
    for (int x = 4; x < view->width(); x += 5) {
      hit = w->PickAt(x, y);
      if (want(hit)) {
        at = QPoint(x, y);
        return true;
      }
    }
  return false;
}

// The range is set from the menu actions, the combo box and the settings, and the test checks that
// each of these shows the others' changes.
TEST(WindowView, RangeActionsComboAndSettingsAgree) {
  FixtureLevels fixtures;
  Window w;
  ViewController* c = w->ViewControls();
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(6))));
  EXPECT_TRUE(w->Action("ViewSelectedRoom1")->isChecked());
  w->Action("ViewWholeLevel1")->trigger();
  // Whole level is combo index 2, and neighbours (set below) is index 1.
  EXPECT_EQ(c->rangeBox->currentIndex(), 2);
  EXPECT_FALSE(w->Action("ViewSelectedRoom1")->isChecked());
  EXPECT_TRUE(w->Action("ViewWholeLevel1")->isChecked());
  EXPECT_EQ(w->Scene3D().Range().range, ViewRange::WholeLevel);
  c->rangeBox->setCurrentIndex(1);
  EXPECT_TRUE(w->Action("ViewNeighbours1")->isChecked());
  // The depth box is checked as enabled once the neighbours range is chosen.
  EXPECT_TRUE(c->depthBox->isEnabled());
  c->depthBox->setValue(3);
  EXPECT_EQ(w->Scene3D().Range().depth, 3);
  // F7 flips, F9 outlines the portals.
  QTest::keyClick(w.form.get(), Qt::Key_F7);
  EXPECT_TRUE(w->Scene3D().Range().flipped);
  QTest::keyClick(w.form.get(), Qt::Key_F9);
  EXPECT_TRUE(w->Scene3D().Range().outlinePortals);
  // Remembered: saved, changed, restored.
  QTemporaryDir dir;
  QSettings saved(dir.filePath("view.ini"), QSettings::IniFormat);
  // Saved before the two changes below, so the restore must bring back the neighbours range, depth
  // 3, flip and portal outlines, and undo the changes made after the save.
  c->SaveSettings(saved);
  w->Action("ViewSelectedRoom1")->trigger();
  // FlipRooms1 toggles the flip that F7 turned on, so it is now off.
  w->Action("FlipRooms1")->trigger();
  EXPECT_EQ(w->Scene3D().Range().range, ViewRange::SelectedRoom);
  EXPECT_FALSE(w->Scene3D().Range().flipped);
  c->RestoreSettings(saved);
  const RangeOptions r = w->Scene3D().Range();
  EXPECT_EQ(r.range, ViewRange::Neighbours);
  EXPECT_EQ(r.depth, 3);
  EXPECT_TRUE(r.flipped);
  EXPECT_TRUE(r.outlinePortals);
}

TEST(WindowView, AClickOnAnotherRoomSelectsItAndKeepsTheCamera) {
  const std::string level = SharedLevel("tr2/WALL.TR2");
  if (level.empty()) GTEST_SKIP() << "no shared levels";
  Window w;
  if (!w->HasView()) GTEST_SKIP() << "no OpenGL";
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(level)));
  Session& s = w.session();
  // The whole level is shown and the free flight camera is placed to frame the box of all rooms at
  // a 4:3 aspect, so other rooms are on screen to be picked.
  w->Action("ViewWholeLevel1")->trigger();
  w->Action("FreeFlight1")->trigger();
  ASSERT_TRUE(w->Scene3D().FreeFlight());
  std::vector<int> all;
  for (int r = 0; r < s.level.numRooms; ++r) all.push_back(r);
  w->Scene3D().SetFlight(Overview(RoomsBox(s.level, all), 4.0 / 3));
  QPoint at;
  PickName hit;
  ASSERT_TRUE(FindPick(
      w,
      [&](const PickName& p) {
        // Only room faces are accepted, and only those of a room other than room 0 and other than
        // the selected room.
        return (p.kind == kPickRoomRectangle || p.kind == kPickRoomTriangle) && p.room > 0 &&
               p.room != s.selectedRoom;
      },
      at, hit));
  // The camera and view matrix are captured before the click so the test can show the click
  // selects without moving the view.
  const FlightCamera camera = w->Scene3D().Flight();
  const Matrix view = w->Viewport().view;
  QTest::mouseClick(w->View(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(s.selectedRoom, hit.room);
  EXPECT_EQ(w->rooms->ListBox1->currentRow(), hit.room);
  EXPECT_EQ(w->PageControl1->currentWidget(), w->floorDataPage);
  // The click also sets a selected column between 1 and the picked room's numXSectors.
  EXPECT_GE(s.selectedColumn, 1);
  EXPECT_LE(s.selectedColumn, s.level.rooms[size_t(hit.room)].numXSectors);
  EXPECT_EQ(w->Scene3D().Flight(), camera);
  // Renders again so that Viewport() reflects the frame drawn after the click.
  w->View()->grabFramebuffer();
  EXPECT_EQ(w->Viewport().view, view);
  // The same spot still shows that room's face: nothing was rebuilt elsewhere.
  EXPECT_EQ(w->PickAt(at.x(), at.y()), hit);
}

TEST(WindowView, GoToFliesToTheSelectedItem) {
  FixtureLevels fixtures;
  Window w;
  if (!w->HasView()) GTEST_SKIP() << "no OpenGL";
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(3))));
  w->Action("FreeFlight1")->trigger();
  w->SelectItem(1);
  w->PageControl1->setCurrentWidget(w->items);
  // F8 with the items page current starts an animated flight to item 1, and the test waits up to 5
  // s for it to end.
  QTest::keyClick(w.form.get(), Qt::Key_F8);
  EXPECT_TRUE(w->ViewControls()->Flying());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->ViewControls()->Flying(); }, 5000));
  const GoToTarget t = ItemTarget(w.session().level, 1);
  ASSERT_TRUE(t.valid);
  const FlightCamera c = w->Scene3D().Flight();
  double dx, dy, dz;
  LookDirection(c, dx, dy, dz);
  const double tx = t.x - c.x, ty = t.y - c.y, tz = t.z - c.z;
  // After the flight, the camera sits exactly at the target's distance. The dot product divided
  // only by d equals 1 only if the look direction has unit length and points straight at the
  // target.
  const double d = std::sqrt(tx * tx + ty * ty + tz * tz);
  EXPECT_NEAR(d, t.distance, 1e-6);
  EXPECT_NEAR((dx * tx + dy * ty + dz * tz) / d, 1, 1e-9);
}

TEST(WindowView, NeighbourLinesSelectTheirRoomAndControlsAreListed) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(3))));
  Session& s = w.session();
  const QStringList lines = w->rooms->Memo1->toPlainText().split('\n');
  int line = -1;
  for (int i = 0; i < lines.size(); ++i)
    if (NeighbourOnLine(lines, i) >= 0) line = i;
  ASSERT_GE(line, 0) << w->rooms->Memo1->toPlainText().toStdString();
  const int room = NeighbourOnLine(lines, line);
  ASSERT_NE(room, s.selectedRoom);
  QPlainTextEdit* memo = w->rooms->Memo1;
  // The text cursor is put on that line's block, and the click lands at the centre of its cursor
  // rectangle, so the click hits that line.
  const QTextBlock block = memo->document()->findBlockByNumber(line);
  memo->ensureCursorVisible();
  QTextCursor cursor(block);
  memo->setTextCursor(cursor);
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier,
                    memo->cursorRect(cursor).center());
  EXPECT_EQ(s.selectedRoom, room);
  EXPECT_EQ(w->rooms->ListBox1->currentRow(), room);
  // Lines above the list are no links.
  EXPECT_EQ(NeighbourOnLine(lines, 0), -1);
  EXPECT_EQ(NeighbourOnLine({"Neighbors", "-----------------", "3", "x"}, 2), 3);
  EXPECT_EQ(NeighbourOnLine({"Neighbors", "-----------------", "3", "x"}, 3), -1);
  EXPECT_EQ(NeighbourOnLine({"Neighbors", "-----------------", "3"}, 1), -1);

  // Help > Controls opens a dialog whose ControlsText label must list every key and mouse control
  // named below.
  w->Action("Controls1")->trigger();
  QDialog* controls = w->ViewControls()->ControlsDialog();
  ASSERT_NE(controls, nullptr);
  EXPECT_TRUE(controls->isVisible());
  const QString text = controls->findChild<QLabel*>("ControlsText")->text();
  for (const char* key : {"W / S", "A / D", "Q / E", "Shift", "Right drag", "Wheel", "F7", "F8",
                          "F10", "Ctrl+3", "Left click"})
    EXPECT_TRUE(text.contains(key)) << key;
}

}  // namespace
