// The main window: a coordinator that owns the open level (a Session), the
// 3D view and the pages, and routes between them. Each handler reads its
// controls, calls the inspector or the view, and refreshes what changed.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QSettings>
#include <memory>

#include "app/actions.h"
#include "app/dialogs.h"
#include "inspector/edits.h"
#include "inspector/session.h"
#include "render/vertexlayer.h"
#include "render/viewport.h"
#include "scene/scene.h"
#include "scene/sector_map.h"

class QLabel;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QStackedLayout;

namespace ruvik {

class GLPanel;
class RoomsPage;
class ItemsPage;
class FloorDataPage;
class StaticMeshesPage;
class ExperimentsPage;
class SectorMapBox;

// Drives the progress bar from the level's and the floor data's progress.
class GaugeProgress : public LevelProgress {
 public:
  explicit GaugeProgress(QProgressBar* progressBar) : bar(progressBar) {}
  void SetProgress(int percent) override;
  // A new long step begins: the gauge shows its percentage.
  void Start();
  // The step ended: the gauge is empty and says nothing.
  void Done();

 private:
  QProgressBar* bar;
  QElapsedTimer shown;
};

struct WindowOptions {
  // False builds the window without a 3D view, as on a system without
  // OpenGL 3.3.
  bool openGL = true;
  // Folder of trcatalog.xml and the helper images; the executable's by default.
  QString programFolder;
  std::unique_ptr<Dialogs> dialogs;
};

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(WindowOptions options = {});
  ~TForm1() override;

  // Open without a dialog: what "Open" does once it has a file name. False
  // when the level did not open (the open level stays).
  bool OpenLevel(const QString& fileName);
  // Writes the level to `fileName`; false when it was not written.
  bool SaveLevel(const QString& fileName);
  // Asks about unsaved edits; false when the user cancels.
  bool MayDiscardLevel();

  // Selects room `room` in the room list and runs the room selection.
  void SelectRoom(int room);
  // Selects entry `item` of the item list and runs its click handler.
  void SelectItem(int item);
  // Shows a sector a search found: room, sector mark, status and floor data.
  void ShowFoundSector(const SearchResult& result);
  // Marks sector (column, row) of the current room as selected and shows it.
  void ShowSector(int column, int row);
  void SetSectorStatus(const QString& text);
  void RebuildView();
  void CenterCamera();
  // Shows what an edit, an undo or a redo changed (and its message).
  void ApplyChange(const Change& change);
  // Shows what a click in the view or on the map selected.
  void ApplyClick(const ClickOutcome& outcome);
  // What the 3D view shows at panel pixel (x, y) (kind 0: nothing).
  PickName PickAt(int x, int y) const;
  // Draws the sector map of the selected room again.
  void UpdateMap();
  void ShowUntexturedFaces(int faces);
  // The view options as the View menu holds them.
  ViewOptions Options() const;
  const SceneState& Scene() const { return scene; }

  Session& session() { return levelSession; }
  bool HasView() const { return glPanel != nullptr; }
  GLPanel* View() const { return glPanel; }
  TGLViewport& Viewport() { return viewport; }
  const QString& FileName() const { return fileName; }
  QAction* Action(const QString& name) const { return actions.Action(name); }
  QAction* ToolAction(const QString& name) const { return actions.ToolAction(name); }
  QStringList RecentFiles() const;

  RoomsPage* rooms;
  ItemsPage* items;
  FloorDataPage* floorDataPage;
  StaticMeshesPage* statics;
  ExperimentsPage* experiments;
  SectorMapBox* GroupBox3;
  QWidget* Panel1;
  QTabWidget* PageControl1;
  QProgressBar* Gauge1;
  QLabel* statusPanel0;
  QLabel* statusPanel1;
  QLabel* statusNote;
  QSplitter* splitter;

 public slots:
  void Open1Click();
  void Save1Click();
  void SaveAs1Click();
  void ExportView1Click();
  void ExportRoomGltf1Click();
  void Exit1Click();
  void About1Click();
  void Undo1Click();
  void Redo1Click();
  void HideStaticMesh1Click();
  void HideItems1Click();
  void WireframeRoom1Click();
  void WireframeObjects1Click();
  void HideRoomsGridbox1Click();
  void TexturedRoom1Click();
  void Lighting1Click();
  void BackgroundcolorWhite1Click();
  void BackgroundcolorBlack1Click();
  void BackgroundcolorBlue1Click();
  void BackgroundcolorDefault1Click();
  void CenterCamera1Click();
  void DeleteItem1Click();
  void ListBox1Click();
  void Panel1MouseDown(Qt::MouseButtons buttons, int x, int y);
  void Image1MouseDown(Qt::MouseButtons buttons, int x, int y);
  // Shift with an arrow key (Page Up / Page Down: up and down) nudges the
  // selected item; true when it moved. The window passes it the keys of the
  // 3D view only.
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FormCreate(bool openGL);
  void BuildLayout();
  void LoadHelperTextures();
  void DrawScene();
  void RefreshRecentMenu();
  void AddRecent(const QString& path);
  void RemoveRecent(const QString& path);
  // Shows the sector map box (the "Hide Rooms Gridbox" check).
  void ShowMap();
  void SetBackground(uint32_t colour);
  void RestoreSettings();
  void SaveSettings();
  void UpdateEditState();
  bool SaveWithChecks(const QString& target);

  Session levelSession;
  std::unique_ptr<Dialogs> dialogs;
  ActionTable actions;
  QString programFolder;
  QString fileName;
  QSettings settings;

  Td3dTexture_buffer atlas;
  TGLViewport viewport;
  TGLCamera camera;
  TxGL gl;
  TVertexBuffer_array batches;
  SceneState scene;
  GLPanel* glPanel = nullptr;
  QStackedLayout* panelLayout = nullptr;
  std::unique_ptr<GaugeProgress> gauge;
  uint32_t background = 0x808000;
};

}  // namespace ruvik
