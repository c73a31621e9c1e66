/*
 * Joins the view tool bar and actions to the SceneView and drives free-flight movement. The range
 * combo, depth box, flip group box and the flip and portal actions are gathered by Range() into
 * one RangeOptions, which ApplyRange sends to the view only when it differs. A 16 ms timer runs
 * Tick while a GoTo flight path plays or a flight key is held, and stops itself when neither is
 * left. An application-wide event filter sets the held-key flags, mouse look and wheel moves, and
 * turns clicks on neighbour numbers in the Rooms page text into room selections.
 */
#include "app/view_controller.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/actions.h"
#include "app/main_window.h"
#include "app/pages.h"
#include "render/gl_panel.h"

namespace ruvik {

// Tabs align the columns in the QLabel that ShowControls builds from this text.
QString ControlsText() {
  return QString(
      "Orbit (Free Flight off):\n"
      "  Right drag\t\tturn the view\n"
      "  Shift + right drag\tpan\n"
      "  Ctrl + right drag\tzoom\n"
      "  Wheel\t\tzoom\n"
      "\n"
      "Free Flight (F10), with the pointer over the view:\n"
      "  W / S\t\tforward / back\n"
      "  A / D\t\tleft / right\n"
      "  Q / E\t\tdown / up\n"
      "  Shift\t\tfour times faster\n"
      "  Right drag\t\tlook around\n"
      "  Wheel\t\tforward / back\n"
      "  Speed (tool bar)\tflight speed\n"
      "\n"
      "Everywhere:\n"
      "  Left click\t\tselect the room under the pointer, then its sector,\n"
      "\t\titem or static mesh; a portal outline selects the room\n"
      "\t\tit leads to\n"
      "  F8, double-click in a list\tGo To the selected item, static mesh,\n"
      "\t\tsector (Floor Data page) or room\n"
      "  F12, Center Camera\tframe the selected room\n"
      "  Ctrl+1 / Ctrl+2 / Ctrl+3\tSelected Room / Neighbours / Whole Level\n"
      "  F7\t\tflip alternate rooms\n"
      "  F9\t\toutline portals\n"
      "  F2 / F3\t\thide static meshes / items\n"
      "  F4 / F5\t\twireframe room / objects\n"
      "  F6\t\tlighting on / off\n"
      "  Shift + arrow keys\tnudge the selected item\n"
      "  A number under \"Neighbors\" (Rooms page)\tselect that room\n");
}

int NeighbourOnLine(const QStringList& lines, int line) {
  int header = -1;
  for (int i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == "Neighbors" && lines[i + 1].startsWith("---")) {
      header = i + 1;
      break;
    }
  if (header < 0 || line <= header || line >= lines.size()) return -1;
  bool ok = false;
  const int room = lines[line].trimmed().toInt(&ok);
  return ok && room >= 0 ? room : -1;
}

namespace {
// 16 ms between ticks, about 62 ticks a second.
constexpr int kTickMs = 16;
// Index i matches ViewRange(i) and the range combo's entry i.
const char* const kRangeActions[] = {"ViewSelectedRoom1", "ViewNeighbours1", "ViewWholeLevel1"};
}  // namespace

ViewController::ViewController(TForm1& f, SceneView& v, GLPanel* p, const ActionTable& a,
                               QToolBar* toolBar)
    : QObject(&f), form(f), view(v), panel(p), actions(a) {
  rangeBox = new QComboBox;
  rangeBox->setObjectName("RangeBox");
  rangeBox->addItems({"Selected Room", "Neighbours", "Whole Level"});
  rangeBox->setToolTip("Rooms the 3D view shows");
  rangeBox->setStatusTip("Rooms the 3D view shows");
  depthBox = new QSpinBox;
  depthBox->setObjectName("DepthBox");
  depthBox->setRange(kMinNeighbourDepth, kMaxNeighbourDepth);
  depthBox->setPrefix("Depth ");
  depthBox->setToolTip("Portals crossed to the neighbours shown");
  depthBox->setStatusTip("Portals crossed to the neighbours shown");
  flipGroupBox = new QComboBox;
  flipGroupBox->setObjectName("FlipGroupBox");
  flipGroupBox->setToolTip("Alternate group flipped");
  flipGroupBox->setStatusTip("Alternate group flipped");
  speedBox = new QDoubleSpinBox;
  speedBox->setObjectName("SpeedBox");
  speedBox->setRange(0.25, 16);
  speedBox->setSingleStep(0.25);
  speedBox->setValue(1);
  speedBox->setPrefix("Speed ");
  speedBox->setToolTip("Free flight speed (1: four sectors a second)");
  speedBox->setStatusTip("Free flight speed (1: four sectors a second)");
  if (toolBar) {
    toolBar->addSeparator();
    toolBar->addWidget(rangeBox);
    toolBar->addWidget(depthBox);
    toolBar->addAction(actions.Action("FlipRooms1"));
    // A widget added to a tool bar is shown and hidden through the QAction that addWidget returns,
    // so both are hidden here and LevelOpened sets that action's visibility.
    flipGroupBox->setVisible(false);
    toolBar->addWidget(flipGroupBox)->setVisible(false);
    toolBar->addAction(actions.Action("OutlinePortals1"));
    toolBar->addAction(actions.Action("FreeFlight1"));
    toolBar->addWidget(speedBox);
    toolBar->addAction(actions.Action("GoTo1"));
  }

  for (int i = 0; i < 3; ++i) {
    connect(actions.Action(kRangeActions[i]), &QAction::triggered, this,
            [this, i] { SetRangeChoice(ViewRange(i)); });
  }
  connect(rangeBox, &QComboBox::currentIndexChanged, this,
          [this](int i) { SetRangeChoice(ViewRange(i)); });
  connect(depthBox, &QSpinBox::valueChanged, this, [this] { ApplyRange(); });
  connect(flipGroupBox, &QComboBox::currentIndexChanged, this, [this] { ApplyRange(); });
  connect(actions.Action("FlipRooms1"), &QAction::toggled, this, [this] { ApplyRange(); });
  connect(actions.Action("OutlinePortals1"), &QAction::toggled, this, [this] { ApplyRange(); });
  // Switching free flight either way cancels any GoTo path and clears held keys, so no stale key
  // keeps the camera moving.
  connect(actions.Action("FreeFlight1"), &QAction::toggled, this, [this](bool on) {
    path.active = false;
    keys = FlightKeys{};
    view.SetFreeFlight(on);
  });
  connect(actions.Action("GoTo1"), &QAction::triggered, this, &ViewController::GoTo);
  connect(actions.Action("Controls1"), &QAction::triggered, this, &ViewController::ShowControls);

  // Double-clicks in the lists go to what they name (after their own handlers).
  connect(form.rooms->ListBox1, &QListWidget::itemDoubleClicked, this, &ViewController::GoTo);
  connect(form.items->ListBox2, &QListWidget::itemDoubleClicked, this, &ViewController::GoTo);
  connect(form.statics->ListBox4, &QListWidget::itemDoubleClicked, this, &ViewController::GoTo);
  // Watches the Rooms page text so clicks on neighbour numbers can select rooms.
  form.rooms->Memo1->viewport()->installEventFilter(this);

  timer.setInterval(kTickMs);
  connect(&timer, &QTimer::timeout, this, &ViewController::Tick);
  if (panel) {
    panel->installEventFilter(this);
    // StrongFocus lets the panel take keyboard focus by click or Tab, which KeysReachTheView
    // checks first.
    panel->setFocusPolicy(Qt::StrongFocus);
  }
  // Filtering the whole application sees key events whatever widget has focus; eventFilter then
  // keeps only those going to widgets in the main window.
  QApplication::instance()->installEventFilter(this);
  SetRangeChoice(ViewRange::SelectedRoom);
}

RangeOptions ViewController::Range() const {
  RangeOptions r;
  // The clamp keeps the index in 0..2, so an index of -1 becomes the first range. With the flip
  // group box still empty, every group is flipped.
  r.range = ViewRange(std::clamp(rangeBox->currentIndex(), 0, 2));
  r.depth = depthBox->value();
  r.flipped = actions.Action("FlipRooms1")->isChecked();
  r.flipGroup = flipGroupBox->count() > 0 ? flipGroupBox->currentData().toInt() : kAllFlipGroups;
  r.outlinePortals = actions.Action("OutlinePortals1")->isChecked();
  return r;
}

double ViewController::Speed() const { return speedBox->value(); }

void ViewController::SetRangeChoice(ViewRange range) {
  const int i = int(range);
  {
    QSignalBlocker block(rangeBox);
    rangeBox->setCurrentIndex(i);
  }
  for (int k = 0; k < 3; ++k) actions.Action(kRangeActions[k])->setChecked(k == i);
  depthBox->setEnabled(range == ViewRange::Neighbours);
  ApplyRange();
}

void ViewController::ApplyRange() {
  const RangeOptions r = Range();
  // Equal options leave the view untouched, so repeated signals cost no redraw.
  if (r == view.Range()) return;
  view.SetRange(r);
}

void ViewController::LevelOpened() {
  const std::vector<int> groups =
      form.session().IsOpen() ? FlipGroups(form.session().level) : std::vector<int>{};
  // Blocked while refilling; after the first addItem the current index is 0, so ApplyRange below
  // picks "All groups".
  QSignalBlocker block(flipGroupBox);
  flipGroupBox->clear();
  flipGroupBox->addItem("All groups", kAllFlipGroups);
  for (int g : groups) flipGroupBox->addItem(QString("Group %1").arg(g), g);
  // A choice only where there is one to make.
  const bool several = groups.size() > 1;
  flipGroupBox->setVisible(several);
  if (QWidget* parent = flipGroupBox->parentWidget()) {
    if (auto* bar = qobject_cast<QToolBar*>(parent)) {
      for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == flipGroupBox) a->setVisible(several);
    }
  }
  // A path from the previous level is dropped.
  path.active = false;
  ApplyRange();
}

void ViewController::RestoreSettings(const QSettings& settings) {
  // Missing keys fall back to depth 1, speed 1, range 0, and flip, portals and free flight off.
  // Free flight comes last, so its toggled handler runs after the range is set.
  depthBox->setValue(settings.value("view/depth", 1).toInt());
  speedBox->setValue(settings.value("view/speed", 1.0).toDouble());
  actions.Action("FlipRooms1")->setChecked(settings.value("view/flipped", false).toBool());
  actions.Action("OutlinePortals1")->setChecked(settings.value("view/portals", false).toBool());
  SetRangeChoice(ViewRange(std::clamp(settings.value("view/range", 0).toInt(), 0, 2)));
  actions.Action("FreeFlight1")->setChecked(settings.value("view/freeFlight", false).toBool());
}

void ViewController::SaveSettings(QSettings& settings) const {
  // The same keys RestoreSettings reads.
  settings.setValue("view/range", rangeBox->currentIndex());
  settings.setValue("view/depth", depthBox->value());
  settings.setValue("view/speed", speedBox->value());
  settings.setValue("view/flipped", actions.Action("FlipRooms1")->isChecked());
  settings.setValue("view/portals", actions.Action("OutlinePortals1")->isChecked());
  settings.setValue("view/freeFlight", actions.Action("FreeFlight1")->isChecked());
}

void ViewController::GoTo() {
  Session& s = form.session();
  if (!s.IsOpen() || !form.HasView()) return;
  const Ttrlevel& level = s.level;
  QWidget* page = form.PageControl1->currentWidget();
  GoToTarget target;
  // The target follows the open page: the selected item, static or sector; anything else, or an
  // invalid target, falls back to the selected room, and with no valid room nothing happens.
  if (page == form.items && s.selectedItem >= 0) {
    target = ItemTarget(level, s.selectedItem);
  } else if (page == form.statics && s.selectedStatic >= 0) {
    target = StaticTarget(level, s.selectedRoom, s.selectedStatic);
  } else if (page == form.floorDataPage && s.selectedColumn >= 0) {
    target = SectorTarget(level, s.selectedRoom, s.selectedColumn, s.selectedRow);
  }
  if (!target.valid) target = RoomTarget(level, s.selectedRoom);
  if (!target.valid) return;
  const FlightCamera end = view.GoTo(target);
  // Outside free flight the view's own GoTo is the whole move; in free flight the timer animates
  // from the current flight camera to the returned end.
  if (!view.FreeFlight()) return;
  path.active = true;
  path.from = view.Flight();
  path.to = end;
  path.seconds = 0;
  StartTimer();
}

void ViewController::StartTimer() {
  // The clock restarts only when the timer starts, so a running flight's time measure is not
  // reset.
  if (timer.isActive()) return;
  clock.start();
  timer.start();
}

void ViewController::Tick() {
  // Each step is capped at 0.1 s, so a 250 ms stall moves as if 0.1 s had passed; an unstarted
  // clock gives 0.
  const double seconds = clock.isValid() ? std::min(clock.restart() / 1000.0, 0.1) : 0;
  if (path.active) {
    path.seconds += seconds;
    // t grows with elapsed time over path.length: for a length of 0.5, after 0.25 s t is 0.5; the
    // path ends on the first tick where t reaches 1.
    const double t = path.seconds / path.length;
    view.SetFlight(PathPoint(path.from, path.to, t));
    if (t >= 1) path.active = false;
  } else if (keys.Any() && view.FreeFlight()) {
    FlightCamera c = view.Flight();
    Fly(c, keys, seconds, Speed());
    view.SetFlight(c);
  }
  if (!Flying()) timer.stop();
}

bool ViewController::KeysReachTheView() const {
  // Keys fly only in free flight with the panel shown, and always when the panel has focus.
  if (!panel || !view.FreeFlight() || !panel->isVisible()) return false;
  if (panel->hasFocus()) return true;
  // With the pointer over the view, unless a text field takes the keys.
  QWidget* focus = QApplication::focusWidget();
  const bool typing =
      qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
      (qobject_cast<QPlainTextEdit*>(focus) && !static_cast<QPlainTextEdit*>(focus)->isReadOnly());
  return panel->underMouse() && !typing;
}

bool ViewController::FlightKey(int key, bool pressed) {
  // Only W, S, A, D, Q and E are flight keys; any other key returns false and its event goes on
  // untouched.
  bool* flag = nullptr;
  switch (key) {
    case Qt::Key_W:
      flag = &keys.forward;
      break;
    case Qt::Key_S:
      flag = &keys.back;
      break;
    case Qt::Key_A:
      flag = &keys.left;
      break;
    case Qt::Key_D:
      flag = &keys.right;
      break;
    case Qt::Key_Q:
      flag = &keys.down;
      break;
    case Qt::Key_E:
      flag = &keys.up;
      break;
    default:
      return false;
  }
  *flag = pressed;
  // A press cancels any path and starts the timer; a release only clears its flag, and Tick stops
  // the timer once nothing moves.
  if (pressed) {
    path.active = false;
    StartTimer();
  }
  return true;
}

bool ViewController::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* k = static_cast<QKeyEvent*>(e);
      // Keys for other windows, such as the controls dialog, pass untouched.
      if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != &form) break;
      const bool press = e->type() == QEvent::KeyPress;
      // The Shift state is taken from every key event, releases included.
      keys.fast = k->modifiers() & Qt::ShiftModifier;
      if (k->isAutoRepeat()) {
        // Held keys fly from the timer; repeats are taken so lists do not move.
        if (KeysReachTheView() && FlightKey(k->key(), true)) return true;
        break;
      }
      if (!press) {
        // Done before any focus check, so a key pressed over the view and released elsewhere
        // cannot stay held.
        FlightKey(k->key(), false);  // a release always ends the key
        break;
      }
      // Returning true keeps the focused widget from also receiving the flight key.
      if (KeysReachTheView() && FlightKey(k->key(), true)) return true;
      break;
    }
    case QEvent::WindowDeactivate:
      // Releases that arrive while the window is inactive never reach it, so all held keys are
      // dropped.
      if (watched == &form) keys = FlightKeys{};
      break;
    case QEvent::MouseButtonPress: {
      const auto* m = static_cast<QMouseEvent*>(e);
      if (watched == form.rooms->Memo1->viewport() && m->button() == Qt::LeftButton) {
        QPlainTextEdit* memo = form.rooms->Memo1;
        // The block under the pointer is the line number, matching the split on '\n'; the room
        // must also lie below numRooms. The click still reaches the text afterwards.
        const int line = memo->cursorForPosition(m->position().toPoint()).blockNumber();
        const int room = NeighbourOnLine(memo->toPlainText().split('\n'), line);
        if (room >= 0 && room < form.session().level.numRooms) form.SelectRoom(room);
        break;
      }
      // A right press in free flight starts looking from the pointer position and cancels any
      // path.
      if (watched == panel && m->button() == Qt::RightButton && view.FreeFlight()) {
        looking = true;
        lookFrom = m->position().toPoint();
        path.active = false;
      }
      break;
    }
    case QEvent::MouseMove:
      if (watched == panel && looking && view.FreeFlight()) {
        const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
        FlightCamera c = view.Flight();
        // Looks by the motion since the last event, then moves the anchor: a press at (100, 50)
        // and a move to (110, 45) call Look with (10, -5).
        Look(c, p.x() - lookFrom.x(), p.y() - lookFrom.y());
        lookFrom = p;
        view.SetFlight(c);
      }
      break;
    case QEvent::MouseButtonRelease:
      if (watched == panel && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
        looking = false;
      break;
    case QEvent::Wheel:
      if (watched == panel) {
        const auto* w = static_cast<QWheelEvent*>(e);
        // Each wheel notch reports 120, giving one step; finer wheels give fractions. The panel
        // always takes the wheel, even with no orbit camera.
        const double steps = w->angleDelta().y() / 120.0;
        if (view.FreeFlight()) {
          path.active = false;
          FlightCamera c = view.Flight();
          WheelMove(c, steps, Speed(), w->modifiers() & Qt::ShiftModifier);
          view.SetFlight(c);
        } else if (TGLCamera* camera = view.Viewport().Camera()) {
          camera->zoom += steps;
          view.Viewport().DrawFrame();
        }
        return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, e);
}

void ViewController::ShowControls() {
  // The dialog is built once, owned by the form and reused; raise brings it forward when it is
  // already open.
  if (!controls) {
    controls = new QDialog(&form);
    controls->setObjectName("ControlsDialog");
    controls->setWindowTitle("Controls");
    auto* text = new QLabel(ControlsText());
    text->setObjectName("ControlsText");
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(controls);
    layout->addWidget(text);
  }
  controls->show();
  controls->raise();
}

}  // namespace ruvik
