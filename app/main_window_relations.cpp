// The window's part in what points at what: the "Cameras and sinks",
// "Texture pages" and "Sector filters" pages, going to sectors, items and
// cameras named by triggers, and the page export.
#include <QDir>
#include <QTabWidget>

#include "app/cameras_page.h"
#include "app/command_links.h"
#include "app/main_window.h"
#include "app/pages.h"
#include "app/sector_filters_page.h"
#include "app/texture_pages_page.h"
#include "level/messages.h"

namespace ruvik {

void TForm1::BuildRelationPages() {
  // The three pages take the window as their coordinator. They are added after the tabs already
  // there, in this order, and their object names let them be found by name.
  cameras = new CamerasPage(*this);
  texturePages = new TexturePagesPage(*this);
  filters = new SectorFiltersPage(*this);
  cameras->setObjectName("CamerasPage");
  texturePages->setObjectName("TexturePagesPage");
  filters->setObjectName("SectorFiltersPage");
  PageControl1->addTab(cameras, "Cameras and sinks");
  PageControl1->addTab(texturePages, "Texture pages");
  PageControl1->addTab(filters, "Sector filters");
}

void TForm1::ShowSectorLinks() {
  const Session& s = levelSession;
  // The links pane is computed from the level, the catalog, the parsed floor data and the selected
  // room, column and row. It lists what the selected sector's commands point at.
  floorDataPage->links->Show(SectorCommandLinks(s.level, s.catalog, s.floorData, s.selectedRoom,
                                                s.selectedColumn, s.selectedRow));
}

void TForm1::GoToSector(int room, int column, int row) {
  // The room is checked against numRooms before anything changes, so a link to a room that is not
  // there does nothing.
  if (!levelSession.IsOpen() || room < 0 || room >= levelSession.level.numRooms) return;
  SelectRoom(room);
  // The room must be selected first, because ShowSector marks a sector of the current room. The
  // floor data tab is then brought forward and the view rebuilt to show the mark.
  ShowSector(column, row);
  PageControl1->setCurrentWidget(floorDataPage);
  RebuildView();
}

void TForm1::GoToItem(int item) {
  // The item index must lie inside the item list. An out-of-range index changes nothing.
  if (!levelSession.IsOpen() || item < 0 || size_t(item) >= levelSession.itemList.size()) return;
  SelectItem(item);
  PageControl1->setCurrentWidget(items);
}

void TForm1::GoToCamera(int index, bool flyby) {
  if (!levelSession.IsOpen()) return;
  PageControl1->setCurrentWidget(cameras);
  cameras->SelectCamera(index, flyby);
}

void TForm1::ShowMarker(const std::optional<SceneMarker>& marker, int room) {
  sceneView.State().marker = marker;
  // A room out of range, or the room already selected, keeps the current selection. The marker set
  // above is drawn in either case.
  if (room >= 0 && room < levelSession.level.numRooms && room != levelSession.selectedRoom) {
    SelectRoom(room);  // rebuilds the view
  } else {
    RebuildView();
  }
}

void TForm1::SetSectorFilters(const SectorFilters& f) {
  levelSession.sectorFilters = f;
  // The filters are stored as text under "view/sectorFilters" so they last between runs. The map
  // and the view are then drawn again with the new tints.
  settings.setValue("view/sectorFilters", QString::fromStdString(FiltersToText(f)));
  UpdateMap();
  RebuildView();
}

bool TForm1::ExportPagesTo(const QString& folder) {
  if (!levelSession.IsOpen()) return false;
  bool ok = false;
  std::string failed;
  // ExportPages reports through ok and failed. When ok is false, failed names what could not be
  // written.
  const int written = ExportPages(levelSession.level, folder.toStdString(), ok, failed);
  if (!ok) {
    ShowMessage("Cannot write " + failed + ".");
    return false;
  }
  SetSectorStatus(QString("%1 pages written").arg(written));
  return true;
}

void TForm1::ExportPages1Click() {
  if (!levelSession.IsOpen()) return;
  const QString folder = dialogs->ExportFolder(this);
  if (!folder.isEmpty()) ExportPagesTo(folder);
}

}  // namespace ruvik
