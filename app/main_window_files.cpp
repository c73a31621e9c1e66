// The window's files: open, save and save as with their checks, the exports
// of the view and of a room as glTF, dropped files and the recent files.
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
#include "app/main_window.h"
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
// Sets the hourglass pointer for the life of a long step.
struct BusyCursor {
  // Qt keeps a stack of override cursors. The destructor pops exactly the one the constructor
  // pushed, so an early return or an exception inside the scope still restores the pointer.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

void TForm1::Open1Click() {
  // Unsaved edits are asked about before the file dialog opens. A cancel leaves everything as it
  // was.
  if (!MayDiscardLevel()) return;
  // The dialog starts in the folder of the current file. With no file it gets an empty path.
  const QString name =
      dialogs->OpenLevelName(this, fileName.isEmpty() ? QString() : QFileInfo(fileName).path());
  if (!name.isEmpty()) OpenLevel(name);
}

// A failed load returns false before the file name, the title, the recent list or any page is
// touched. Only a successful load reaches the refresh of every page below.
bool TForm1::OpenLevel(const QString& name) {
  Session& s = levelSession;
  const std::string file = name.toStdString();
  {
    BusyCursor busy;
    uint8_t status = 0;
    gauge->Start();
    try {
      // The gauge is attached to the level only for the load. It is detached on both the exception
      // path and the normal path, so the level keeps no pointer to it afterwards.
      s.level.gauge = gauge.get();
      status = s.level.Load(file);
    } catch (const std::exception& error) {
      s.level.gauge = nullptr;
      gauge->Done();
      ShowError(QString("Cannot open %1: %2").arg(name, error.what()).toStdString());
      return false;
    }
    s.level.gauge = nullptr;
    // A nonzero status is a failure code, and OpenFailureText turns it into the message.
    if (status != 0) {
      gauge->Done();
      ShowError(OpenFailureText(name, status).toStdString());
      // A recent level that is gone leaves the list once it was told.
      if (status == 1) RemoveRecent(QFileInfo(name).absoluteFilePath());
      return false;
    }
    // The scene view's OpenLevel runs with the panel's GL context current when the device is
    // ready. Without a panel, or before the device is ready, it runs without a context.
    const bool current = glPanel && glPanel->DeviceReady();
    if (current) glPanel->makeCurrent();
    sceneView.OpenLevel();
    if (current) glPanel->doneCurrent();
    // The gauge is reset to 0 with a percent format, and the title names the floor data step while
    // it runs.
    Gauge1->setValue(0);
    Gauge1->setFormat("%p%");
    setWindowTitle("PARSING FLOOR DATA...");
    try {
      // A failure while rebuilding the floor data is reported but does not stop the open: the
      // level still becomes current and the function returns true.
      s.Rebuild((programFolder + "trcatalog.xml").toStdString(), gauge.get());
    } catch (const std::exception& error) {
      ShowError(QString("Error while reading %1: %2").arg(name, error.what()).toStdString());
    }
    gauge->Done();
  }
  fileName = name;
  setWindowTitle(CaptionFor(name));
  UpdateEditState();
  AddRecent(QFileInfo(name).absoluteFilePath());
  // Every page shows the new level's state or nothing: no field, sector or
  // text of the level before stays.
  rooms->FillRoomList(s);
  statics->FillList(0);
  viewControls->LevelOpened();
  floorDataPage->ShowSector({});
  SetSectorStatus("");
  items->FillLists(s);
  cameras->Fill(s);
  texturePages->Fill(s);
  floorDataPage->links->Show({});
  // The first room and the first item are selected when their lists are not empty. A value of -1
  // selects nothing, which clears and disables the room's boxes.
  SelectRoom(s.roomList.empty() ? -1 : 0);
  SelectItem(s.itemList.empty() || !s.IsOpen() ? -1 : 0);
  s.findCursor = 1;
  // A level read from a damaged file opens, and says once what it lacks.
  if (!s.level.damage.empty())
    dialogs->ShowDamageReport(this, QString::fromStdString(FormatDamageReport(s.level.damage)));
  return true;
}

// Save, Save As, SaveLevel and the "Save" answer of the unsaved prompt all write through here. A
// damaged level is written only after the user confirms it, and a nonzero result from
// Session::Save counts as nothing written.
bool TForm1::SaveWithChecks(const QString& target) {
  if (!levelSession.IsOpen()) return false;
  const DamageReport& damage = levelSession.level.damage;
  if (!damage.empty() &&
      !dialogs->AskWriteDamaged(this, QString::fromStdString(FormatDamageReport(damage))))
    return false;
  // The busy cursor lives inside the try block, so it is restored on the way out, including when
  // an exception is thrown.
  try {
    BusyCursor busy;
    if (levelSession.Save(target.toStdString()) != 0) {
      ShowError(QString("Nothing to save in %1.").arg(target).toStdString());
      return false;
    }
  } catch (const std::exception& error) {
    ShowError(QString("Cannot save %1: %2").arg(target, error.what()).toStdString());
    return false;
  }
  // After a successful write the target becomes the current file, so a Save after a Save As writes
  // to the new name. UpdateEditState then reads the history's modified state again.
  fileName = target;
  setWindowTitle(CaptionFor(target));
  UpdateEditState();
  AddRecent(QFileInfo(target).absoluteFilePath());
  return true;
}

bool TForm1::SaveLevel(const QString& target) { return SaveWithChecks(target); }

void TForm1::Save1Click() {
  if (levelSession.IsOpen()) SaveWithChecks(fileName);
}

void TForm1::SaveAs1Click() {
  if (!levelSession.IsOpen()) return;
  const QString name = dialogs->SaveLevelName(this, fileName);
  if (!name.isEmpty()) SaveWithChecks(name);
}

// The window's modified mark, set by UpdateEditState, decides whether to ask. With the "Save"
// answer the level may be discarded only if the save succeeded, so a failed save also cancels the
// close or open.
bool TForm1::MayDiscardLevel() {
  if (!isWindowModified()) return true;
  switch (dialogs->AskUnsaved(this, fileName)) {
    case UnsavedAnswer::Save:
      return SaveWithChecks(fileName);
    case UnsavedAnswer::Discard:
      return true;
    case UnsavedAnswer::Cancel:
      return false;
  }
  // Any answer other than the three handled above counts as a cancel.
  return false;
}

void TForm1::UpdateEditState() {
  const EditHistory& h = levelSession.history;
  // The level counts as modified only while one is open. Redo2 follows Redo1's enabled state but
  // keeps its own text. The labels carry the name of the step, as in "&Undo " followed by the
  // name.
  setWindowModified(levelSession.IsOpen() && h.IsModified());
  QAction* undo = actions.Action("Undo1");
  QAction* redo = actions.Action("Redo1");
  undo->setEnabled(h.CanUndo());
  redo->setEnabled(h.CanRedo());
  actions.Action("Redo2")->setEnabled(h.CanRedo());
  undo->setText(h.CanUndo() ? QString("&Undo %1").arg(QString::fromStdString(h.UndoName()))
                            : QString("&Undo"));
  redo->setText(h.CanRedo() ? QString("&Redo %1").arg(QString::fromStdString(h.RedoName()))
                            : QString("&Redo"));
}

void TForm1::Exit1Click() { close(); }

void TForm1::closeEvent(QCloseEvent* e) {
  // Ignoring the event keeps the window open. Settings are saved only when the window really
  // closes.
  if (!MayDiscardLevel()) {
    e->ignore();
    return;
  }
  SaveSettings();
  e->accept();
}

void TForm1::About1Click() { dialogs->About(this); }

void TForm1::ExportView1Click() {
  if (!glPanel) return;
  // completeBaseName drops only the last suffix: for "/levels/city.tr4" the suggested name is
  // "city.png".
  QString suggested =
      fileName.isEmpty() ? QString("view.png") : QFileInfo(fileName).completeBaseName() + ".png";
  const QString name = dialogs->SaveImageName(this, suggested);
  if (name.isEmpty()) return;
  // grabFramebuffer renders the panel's current frame into an image, which is written as PNG.
  if (!glPanel->grabFramebuffer().save(name, "PNG"))
    ShowError(QString("Cannot write %1.").arg(name).toStdString());
}

void TForm1::ExportRoomGltf1Click() {
  const Session& s = levelSession;
  // Needs an open level and a selected room.
  if (!s.IsOpen() || s.selectedRoom < 0) return;
  const QString base =
      fileName.isEmpty() ? QString("level") : QFileInfo(fileName).completeBaseName();
  // With base "city" and room 5 the suggested name is "city_room5.glb".
  const QString name =
      dialogs->SaveGltfName(this, QString("%1_room%2.glb").arg(base).arg(s.selectedRoom));
  if (name.isEmpty()) return;
  // What the view shows: the room, its statics and items unless hidden.
  const ViewOptions view = Options();
  ExportOptions options;
  options.room = s.selectedRoom;
  options.statics = !view.hideStaticMesh;
  options.items = !view.hideItems;
  try {
    ExportGlb(s, options, name.toStdString());
  } catch (const std::exception& e) {
    ShowMessage(QString("Cannot write %1: %2").arg(name, e.what()).toStdString());
  }
}

void TForm1::dragEnterEvent(QDragEnterEvent* e) {
  const QMimeData* mime = e->mimeData();
  // Only a drag whose first URL is a local file is accepted. For any other drag the proposed
  // action is left unaccepted, so no drop follows.
  if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile())
    e->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* e) {
  const QList<QUrl> urls = e->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  e->acceptProposedAction();
  // Only the first dropped file is opened, and only after the unsaved prompt allows it.
  if (MayDiscardLevel()) OpenLevel(urls.first().toLocalFile());
}

// The recent list lives in QSettings under "recentFiles", so it lasts between runs. Each change is
// written back at once.
QStringList TForm1::RecentFiles() const { return settings.value("recentFiles").toStringList(); }

void TForm1::AddRecent(const QString& path) {
  settings.setValue("recentFiles", AddRecentFile(RecentFiles(), path));
}

void TForm1::RemoveRecent(const QString& path) {
  QStringList recent = RecentFiles();
  // removeAll drops every copy of the path. The settings are written only when something was
  // removed.
  if (recent.removeAll(path) > 0) settings.setValue("recentFiles", recent);
}

void TForm1::RefreshRecentMenu() {
  QMenu* menu = actions.recentMenu;
  // QMenu::clear deletes the old actions, which the menu owns, before the list is built again.
  menu->clear();
  for (const QString& path : RecentFiles()) {
    // Each action captures its own path by value, so it opens that file even after the list
    // changes.
    menu->addAction(path, this, [this, path] {
      if (MayDiscardLevel()) OpenLevel(path);
    });
  }
  // An empty list gets a disabled placeholder, so the submenu never shows up empty.
  if (menu->isEmpty()) menu->addAction("(none)")->setEnabled(false);
}

}  // namespace ruvik
