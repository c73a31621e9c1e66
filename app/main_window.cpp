#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "app/cameras_page.h"
#include "app/command_links.h"
#include "app/pages.h"
#include "app/sector_filters_page.h"
#include "app/sector_map_box.h"
#include "app/texture_pages_page.h"
#include "app/view_controller.h"
#include "app/window_logic.h"
#include "inspector/navigator.h"
#include "level/damage.h"
#include "level/messages.h"
#include "level/zfile.h"
#include "render/gl_panel.h"
#include "render/textures.h"
#include "scene/gltf_export.h"
#include "scene/helper_images.h"
#include "scene/navigation.h"

namespace ruvik {

namespace {
constexpr uint32_t kStartBackground = 0x808000;
}  // namespace

void GaugeProgress::Start() {
  shown.start();
  bar->setFormat("%p%");
}

void GaugeProgress::Done() {
  bar->setValue(0);
  bar->setFormat("");  // at rest the gauge says nothing (not "0%")
}

void GaugeProgress::SetProgress(int percent) {
  // A drawn gauge costs a whole window composition: it is drawn at most ten
  // times a second, the first time a tenth of a second into a step, so a
  // short step is not slowed down by its own progress.
  if (!shown.isValid()) shown.start();
  if (shown.elapsed() < 100 || bar->value() == percent) return;
  bar->setValue(percent);
  bar->repaint();
  shown.start();
}

TForm1::TForm1(WindowOptions options)
    : dialogs(options.dialogs ? std::move(options.dialogs) : MakeQtDialogs()),
      programFolder(options.programFolder.isEmpty() ? QApplication::applicationDirPath()
                                                    : options.programFolder),
      settings("RuvikInspect", "RuvikInspect") {
  if (!programFolder.endsWith('/')) programFolder += '/';
  FormCreate(options.openGL);
}

TForm1::~TForm1() {
  QApplication::instance()->removeEventFilter(this);
  // The panel releases its device textures while the atlas and viewport live.
  delete glPanel;
  glPanel = nullptr;
}

void TForm1::FormCreate(bool openGL) {
  setObjectName("Form1");
  setWindowTitle("RuvikInspect - level inspector and editor for classic Tomb Raider");
  setAcceptDrops(true);
  resize(809, 609);
  BuildLayout();

  // Without an OpenGL 3.3 context the window opens without its 3D view.
  const bool view = openGL && CreateDirect3D();
  if (!view) {
    ShowMessage("NO D3d 8.1 drivers installed!!");
  } else {
    sceneView.SetSession(&levelSession);
    sceneView.Viewport().renderCallback = [this] { DrawScene(); };
    sceneView.Viewport().SetBackgroundColor(kStartBackground);
    glPanel = new GLPanel(sceneView.Viewport(), sceneView.Atlas());
    glPanel->setObjectName("GLPanel");
    // Clicked, it takes the keyboard: Shift with the arrows nudges the item.
    glPanel->setFocusPolicy(Qt::StrongFocus);
    SetHint(glPanel, "Click sector, Item or static mesh");
    panelLayout->addWidget(glPanel);
    panelLayout->setCurrentWidget(glPanel);
    connect(glPanel, &GLPanel::deviceReady, this, &TForm1::LoadHelperTextures);
    connect(glPanel, &GLPanel::mousePressed, this, [this](QMouseEvent* e) {
      const QPoint p = e->position().toPoint();
      Panel1MouseDown(e->buttons(), p.x(), p.y());
    });
    GroupBox3->setParent(glPanel);
    GroupBox3->SetPicture(QImage(GroupBox3->Picture()));  // sized to its new parent
  }
  viewControls = new ViewController(*this, sceneView, glPanel, actions,
                                    findChild<QToolBar*>("ActionToolBar1"));
  // The window sees key presses before its controls.
  QApplication::instance()->installEventFilter(this);
  gauge = std::make_unique<GaugeProgress>(Gauge1);
  // Numbers read and written the same on every system.
  QLocale::setDefault(QLocale::c());
  levelSession.SelectRoom(-1);
  levelSession.findCursor = 1;
  RestoreSettings();
}

void TForm1::BuildLayout() {
  auto* toolBar = addToolBar("Tools");
  toolBar->setObjectName("ActionToolBar1");
  toolBar->setMovable(false);
  menuBar()->setObjectName("MainMenu1");
  actions.Build(WindowActions(), this, menuBar(), toolBar);
  connect(actions.recentMenu, &QMenu::aboutToShow, this, &TForm1::RefreshRecentMenu);
  Gauge1 = Named(new QProgressBar, "Gauge1");
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  Gauge1->setFixedWidth(211);
  Gauge1->setFormat("");

  Panel1 = new QWidget;
  Panel1->setObjectName("Panel1");
  panelLayout = new QStackedLayout(Panel1);
  auto* noView = new QLabel("The 3D view needs OpenGL 3.3, which this system does not offer.");
  noView->setObjectName("NoViewLabel");
  noView->setAlignment(Qt::AlignCenter);
  noView->setWordWrap(true);
  panelLayout->addWidget(noView);
  GroupBox3 = new SectorMapBox(noView);
  connect(GroupBox3->Image1, &MapImage::mousePressed, this, &TForm1::Image1MouseDown);

  PageControl1 = Named(new QTabWidget, "PageControl1");
  rooms = new RoomsPage(*this);
  items = new ItemsPage(*this);
  floorDataPage = new FloorDataPage(*this);
  statics = new StaticMeshesPage(*this);
  experiments = new ExperimentsPage(*this);
  rooms->setObjectName("TabSheet1");
  items->setObjectName("TabSheet2");
  floorDataPage->setObjectName("TabSheet3");
  statics->setObjectName("TabSheet4");
  PageControl1->addTab(rooms, "Rooms");
  PageControl1->addTab(items, "Items");
  PageControl1->addTab(floorDataPage, "Floor Data");
  PageControl1->addTab(statics, "Static Meshes");
  BuildRelationPages();
  // Pages the user cannot show: three empty ones and the experiments.
  for (int i = 0; i < 3; ++i)
    PageControl1->setTabVisible(PageControl1->addTab(new QWidget, ""), false);
  PageControl1->setTabVisible(PageControl1->addTab(experiments, "Experiments"), false);
  PageControl1->setCurrentIndex(0);
  auto* memo4 = MakeMemo("Memo4");
  memo4->setPlainText("Memo4");
  memo4->setParent(this);
  memo4->hide();

  splitter = new QSplitter(Qt::Vertical);
  splitter->setObjectName("Splitter1");
  splitter->addWidget(Panel1);
  splitter->addWidget(PageControl1);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes({380, 195});
  setCentralWidget(splitter);

  statusBar()->setObjectName("StatusBar1");
  statusPanel0 = new QLabel;
  statusPanel0->setObjectName("StatusPanel0");
  statusPanel0->setMinimumWidth(350);
  statusPanel1 = new QLabel;
  statusPanel1->setObjectName("StatusPanel1");
  statusPanel1->setMinimumWidth(50);
  statusBar()->addWidget(statusPanel0, 1);
  statusBar()->addWidget(statusPanel1);
  // What the view cannot show of the room, and why.
  statusNote = new QLabel;
  statusNote->setObjectName("StatusNote");
  statusBar()->addWidget(statusNote, 2);
  // Progress of loading and of the floor data pass; always in sight.
  statusBar()->addPermanentWidget(Gauge1);
}

void TForm1::LoadHelperTextures() {
  sceneView.LoadHelperTextures(programFolder.toStdString());
  RebuildView();
}

ViewOptions TForm1::Options() const {
  ViewOptions o;
  o.hideStaticMesh = actions.Action("HideStaticMesh1")->isChecked();
  o.hideItems = actions.Action("HideItems1")->isChecked();
  o.wireframeRoom = actions.Action("WireframeRoom1")->isChecked();
  o.wireframeObjects = actions.Action("WireframeObjects1")->isChecked();
  o.hideRoomsGridbox = actions.Action("HideRoomsGridbox1")->isChecked();
  o.texturedRoom = actions.Action("TexturedRoom1")->isChecked();
  o.lighting = actions.Action("Lighting1")->isChecked();
  return o;
}

void TForm1::DrawScene() {
  if (!sceneView.Viewport().Device()) return;
  // Messages of the scene (a missing object) wait until the frame is drawn:
  // no message box opens inside a paint.
  auto messages = std::make_shared<std::vector<std::string>>();
  const MessageHandler previous =
      SetMessageHandler([messages](const std::string& text) { messages->push_back(text); });
  sceneView.SetOptions(Options());
  sceneView.Build();
  SetMessageHandler(previous);
  if (!sceneView.State().sectorMap.isNull()) GroupBox3->SetPicture(sceneView.State().sectorMap);
  ShowUntexturedFaces(sceneView.State().counts.untexturedFaces);
  if (!messages->empty()) {
    QTimer::singleShot(0, this, [messages] {
      for (const std::string& text : *messages) ShowMessage(text);
    });
  }
}

void TForm1::ShowUntexturedFaces(int faces) {
  // The note stays until a room without such faces is drawn (hints may write over it).
  const bool shown = statusPanel0->property("untexturedNote").toBool();
  if (faces == 0 && !shown) return;
  statusPanel0->setText(QString::fromStdString(UntexturedFacesNote(faces)));
  statusPanel0->setProperty("untexturedNote", faces != 0);
}

void TForm1::UpdateMap() {
  const QImage map = DrawSectorMap(levelSession, levelSession.selectedRoom);
  if (!map.isNull()) GroupBox3->SetPicture(map);
}

bool TForm1::event(QEvent* e) {
  // The hint handler: the long part of the hint under the mouse in panel 0.
  if (e->type() == QEvent::StatusTip) {
    statusPanel0->setText(LongHint(static_cast<QStatusTipEvent*>(e)->tip()));
    return true;
  }
  return QMainWindow::event(e);
}

// ---- Open, Save, Exit ----------------------------------------------------

void TForm1::Undo1Click() { ApplyChange(UndoEdit(levelSession)); }
void TForm1::Redo1Click() { ApplyChange(RedoEdit(levelSession)); }

void TForm1::ApplyChange(const Change& c) {
  Session& s = levelSession;
  if (!c.message.empty()) ShowMessage(c.message);
  if (!c.applied) return;
  const uint32_t r = c.refresh;
  if (r & kRefreshItemList) {
    items->FillLists(s);
    items->SelectRow(s.selectedItem);
  }
  if (r & (kRefreshItemList | kRefreshStaticList)) rooms->UpdateRoomEntries(s);
  if ((r & kRefreshFloorData) && s.selectedColumn >= 0) {
    // The decoded floor data is new: the shown sector's texts and the map follow.
    floorDataPage->ShowSector(s.SectorFloorData(s.selectedColumn, s.selectedRow));
    UpdateMap();
  }
  // An undone edit of another room than the one shown shows that room.
  const bool otherRoom = c.room >= 0 && c.room != s.selectedRoom && c.page != EditPage::kItems;
  if ((r & kRefreshRoomSelection) || otherRoom) {
    SelectRoom(otherRoom ? c.room : s.selectedRoom);
  } else if (s.selectedRoom >= 0) {
    if (r & (kRefreshRoomFlags | kRefreshRoomInfo | kRefreshWeather))
      rooms->ShowRoom(s.level, s.selectedRoom);
    if (r & kRefreshStaticList) statics->FillList(s.level.rooms[s.selectedRoom].numStatics);
    if (r & kRefreshTrcRoomLines) experiments->Fill(s.level.rooms[s.selectedRoom]);
  }
  if (r & kRefreshItemInfo) {
    // Without a selection, the item the edit touched, while it is an item.
    const int fallback = c.item < PlacedItemCount(s.level) ? c.item : -1;
    items->SelectRow(s.selectedItem >= 0 ? s.selectedItem : fallback);
    items->ListBox2Click();
  }
  if ((r & kRefreshStaticInfo) && c.staticIndex >= 0) statics->SelectRow(c.staticIndex);
  if (r & kRefreshOcbLabel) items->Label3->setText(QString::fromStdString(c.label));
  if (r & kRefreshScene) {
    sceneView.LevelEdited(c);
    RebuildView();
  }
  UpdateEditState();
}

// ---- Drag and drop, recent files, settings --------------------------------

namespace {
const char* const kViewOptions[] = {"HideStaticMesh1",   "HideItems1",        "WireframeRoom1",
                                    "WireframeObjects1", "HideRoomsGridbox1", "TexturedRoom1"};
}

void TForm1::RestoreSettings() {
  restoreGeometry(settings.value("window/geometry").toByteArray());
  splitter->restoreState(settings.value("window/splitter").toByteArray());
  for (const char* name : kViewOptions)
    actions.Action(name)->setChecked(settings.value(QString("view/") + name, false).toBool());
  actions.Action("Lighting1")->setChecked(settings.value("view/Lighting1", true).toBool());
  GroupBox3->setVisible(actions.Action("HideRoomsGridbox1")->isChecked());
  rooms->CheckBox1->setChecked(settings.value("view/automatic", true).toBool());
  SetBackground(settings.value("view/background", kStartBackground).toUInt());
  levelSession.sectorFilters =
      FiltersFromText(settings.value("view/sectorFilters").toString().toStdString());
  filters->SetFilters(levelSession.sectorFilters);
  viewControls->RestoreSettings(settings);
}

void TForm1::SaveSettings() {
  settings.setValue("window/geometry", saveGeometry());
  settings.setValue("window/splitter", splitter->saveState());
  for (const char* name : kViewOptions)
    settings.setValue(QString("view/") + name, actions.Action(name)->isChecked());
  settings.setValue("view/Lighting1", actions.Action("Lighting1")->isChecked());
  settings.setValue("view/automatic", rooms->CheckBox1->isChecked());
  settings.setValue("view/background", background);
  settings.setValue("view/sectorFilters",
                    QString::fromStdString(FiltersToText(levelSession.sectorFilters)));
  viewControls->SaveSettings(settings);
}

// ---- View menu --------------------------------------------------------------

void TForm1::HideStaticMesh1Click() { RebuildView(); }
void TForm1::HideItems1Click() { RebuildView(); }
void TForm1::WireframeRoom1Click() { RebuildView(); }
void TForm1::WireframeObjects1Click() { RebuildView(); }
void TForm1::TexturedRoom1Click() { RebuildView(); }
void TForm1::Lighting1Click() { RebuildView(); }

void TForm1::HideRoomsGridbox1Click() {
  GroupBox3->setVisible(actions.Action("HideRoomsGridbox1")->isChecked());
}

void TForm1::SetBackground(uint32_t colour) {
  background = colour;
  if (glPanel) sceneView.Viewport().SetBackgroundColor(colour);
}

void TForm1::BackgroundcolorWhite1Click() { SetBackground(0xFFFFFF); }
void TForm1::BackgroundcolorBlack1Click() { SetBackground(0x000000); }
void TForm1::BackgroundcolorBlue1Click() { SetBackground(0xFF0000); }
void TForm1::BackgroundcolorDefault1Click() { SetBackground(kStartBackground); }

void TForm1::CenterCamera1Click() {
  if (levelSession.IsOpen()) CenterCamera();
}

void TForm1::DeleteItem1Click() { items->ButtonDeleteClick(); }

void TForm1::RebuildView() {
  if (glPanel) {
    sceneView.Rebuild();
  } else {
    UpdateMap();  // the map is drawn with the scene; without a view, here
  }
}

void TForm1::CenterCamera() {
  if (glPanel) sceneView.CenterCamera();
}

// ---- Selection ------------------------------------------------------------------

void TForm1::SelectRoom(int room, bool centre) {
  {
    QSignalBlocker block(rooms->ListBox1);
    rooms->ListBox1->setCurrentRow(room);
  }
  keepCamera = !centre;
  ListBox1Click();
  keepCamera = false;
}

void TForm1::SelectItem(int item) {
  items->SelectRow(item);
  items->ListBox2Click();
}

void TForm1::ListBox1Click() {
  Session& s = levelSession;
  const int r = rooms->ListBox1->currentRow();
  if (!s.IsOpen() || r < 0 || r >= s.level.numRooms) {
    if (s.IsOpen()) return;
    // No level (one without rooms): the room's pages show nothing.
    s.SelectRoom(-1);
    rooms->ShowRoom(s.level, -1);
    statics->FillList(0);
    statusNote->clear();
    RebuildView();
    return;
  }
  s.SelectRoom(r);
  statics->FillList(s.level.rooms[r].numStatics);
  experiments->Fill(s.level.rooms[r]);
  rooms->ShowRoom(s.level, r);
  statusNote->setText(QString::fromStdString(MissingTexturesNote(s.level, r)));
  if (items->ThisRoomOnly->isChecked()) items->ApplyFilter();
  RebuildView();
  if (rooms->CheckBox1->isChecked() && !keepCamera) CenterCamera();
}

void TForm1::SetSectorStatus(const QString& text) { statusPanel1->setText(text); }

void TForm1::ShowSector(int column, int row) {
  Session& s = levelSession;
  s.selectedColumn = column;
  s.selectedRow = row;
  UpdateMap();
  // A long room's map scrolls: the selected cell comes into sight.
  if (s.selectedRoom >= 0) {
    const int numZ = s.level.rooms[s.selectedRoom].numZSectors;
    GroupBox3->EnsureVisible(1 + kSectorPitch * (column - 1) + 6,
                             1 + kSectorPitch * (numZ - row) + 6);
  }
  SetSectorStatus(SectorStatus(column, row));
  floorDataPage->ShowSector(s.SectorFloorData(column, row));
  ShowSectorLinks();
}

void TForm1::ShowFoundSector(const SearchResult& result) {
  if (!result.found) {
    if (!result.message.empty()) ShowMessage(result.message);
    return;
  }
  SelectRoom(result.room);
  ShowSector(result.column, result.row);
  // The search jumps to what it found: the floor data of the sector, marked
  // on the map (which is shown) and in the view.
  PageControl1->setCurrentWidget(floorDataPage);
  ShowMap();
  RebuildView();
}

void TForm1::ShowMap() {
  QAction* map = actions.Action("HideRoomsGridbox1");
  if (!map->isChecked()) map->trigger();
}

PickName TForm1::PickAt(int x, int y) const {
  return glPanel ? sceneView.PickAt(x, y) : PickName{};
}

void TForm1::Panel1MouseDown(Qt::MouseButtons buttons, int x, int y) {
  if (!levelSession.IsOpen() || !(buttons & Qt::LeftButton) || !glPanel) return;
  const PickName hit = PickAt(x, y);
  if (hit.kind == kPickNothing) return;
  // A view of several rooms: the room under the pointer becomes the selected
  // room first (the camera stays), then what was hit in it is shown.
  if (hit.kind == kPickPortal) {
    if (hit.index < levelSession.level.numRooms) SelectRoom(hit.index, false);
    return;
  }
  if (hit.room >= 0 && hit.room != levelSession.selectedRoom) SelectRoom(hit.room, false);
  if (hit.kind == kPickRoomRectangle || hit.kind == kPickRoomTriangle)
    texturePages->ShowFace(FaceRef{levelSession.selectedRoom, hit.kind, hit.index});
  ApplyClick(PanelClick(levelSession, hit));
}

void TForm1::Image1MouseDown(Qt::MouseButtons buttons, int x, int y) {
  if (!levelSession.IsOpen() || !(buttons & Qt::LeftButton)) return;
  ApplyClick(MapClick(levelSession, x, y, GroupBox3->Picture().height()));
}

void TForm1::ApplyClick(const ClickOutcome& o) {
  if (!o.handled) return;
  if (o.item >= 0) SelectItem(o.item);
  if (o.staticMesh >= 0) statics->SelectRow(o.staticMesh);
  if (o.sector.column >= 0) {
    floorDataPage->ShowSector(o.floorData);
    ShowSectorLinks();
  }
  if (o.mapChanged) UpdateMap();
  SetSectorStatus(QString::fromStdString(o.status));
  switch (o.page) {
    case ScenePage::FloorData:
      PageControl1->setCurrentWidget(floorDataPage);
      break;
    case ScenePage::Items:
      PageControl1->setCurrentWidget(items);
      break;
    case ScenePage::StaticMeshes:
      PageControl1->setCurrentWidget(statics);
      break;
    case ScenePage::None:
      break;
  }
}

bool TForm1::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const bool shift = modifiers & Qt::ShiftModifier;
  if (!shift || !levelSession.IsOpen()) return false;
  int code = 0;
  switch (key) {
    case Qt::Key_Left:
      code = kKeyLeft;
      break;
    case Qt::Key_Up:
      code = kKeyUp;
      break;
    case Qt::Key_Right:
      code = kKeyRight;
      break;
    case Qt::Key_Down:
      code = kKeyDown;
      break;
    case Qt::Key_PageUp:
      code = kKeyPageUp;
      break;
    case Qt::Key_PageDown:
      code = kKeyPageDown;
      break;
    default:
      break;
  }
  const NudgeOutcome out = NudgeSelected(levelSession, code, shift);
  if (out.clearFocus && QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
  if (!out.rebuild) return false;
  // The nudge is in the edit history already; its boxes and the view follow.
  ApplyChange(out.change);
  return true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
  // The nudge keys belong to the 3D view: in a spin box or a list, Shift with
  // an arrow keeps its own meaning.
  if (e->type() == QEvent::KeyPress && glPanel && watched == glPanel) {
    const auto* key = static_cast<QKeyEvent*>(e);
    // A moved item takes the key: the list under the focus must not move too.
    if (FormKeyDown(key->key(), key->modifiers())) return true;
  }
  return QMainWindow::eventFilter(watched, e);
}

}  // namespace ruvik
