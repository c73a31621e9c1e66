/*
 * Shows a level's cameras and flyby cameras in one list and, for the selected one, the triggers
 * that use it. Fill lists the cameras first and the flybys after them, recording in `rows` either
 * a camera index or, for a flyby, -1 minus its index. CameraListClick decodes the selected row,
 * collects the naming triggers with their sector stored in item data, and asks the form to mark
 * the camera. SelectCamera maps an index back to a row, and a double click on a trigger moves to
 * its sector.
 */
#include "app/cameras_page.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/controls.h"
#include "app/main_window.h"
#include "inspector/relations.h"
#include "scene/overlays.h"

namespace ruvik {

namespace {
// Item data roles on each trigger entry that hold the sector a double click goes to.
constexpr int kRoomRole = Qt::UserRole, kColumnRole = Qt::UserRole + 1, kRowRole = Qt::UserRole + 2;
}

CamerasPage::CamerasPage(TForm1& f) : form(f) {
  CameraList = MakeListBox("CameraList", "Select a camera, sink or flyby camera to show it");
  CameraTriggers = MakeListBox("CameraTriggers", "double click to go to the trigger's sector");
  auto* right = new QVBoxLayout;
  right->addWidget(CameraTriggers);
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(CameraList);
  layout->addWidget(Box("Cameras and sinks", left), 1);
  layout->addWidget(Box("Used by", right), 1);
  connect(CameraList, &QListWidget::currentRowChanged, this, &CamerasPage::CameraListClick);
  connect(CameraTriggers, &QListWidget::itemDoubleClicked, this,
          &CamerasPage::CameraTriggersDblClick);
}

void CamerasPage::Fill(const Session& s) {
  // Blocks currentRowChanged while the list is rebuilt, so CameraListClick never runs against a
  // half-filled `rows`.
  QSignalBlocker block(CameraList);
  CameraList->clear();
  CameraTriggers->clear();
  rows.clear();
  for (const CameraInfo& c : ListCameras(s.level, s.relations)) {
    CameraList->addItem(QString::fromStdString(CameraText(c)));
    rows.push_back(c.index);
  }
  for (const FlybyInfo& f : ListFlybyCameras(s.level)) {
    CameraList->addItem(QString::fromStdString(FlybyText(f)));
    // Flyby index 0 is stored as -1 and index 3 as -4, which keeps flybys apart from camera
    // indices of 0 and above.
    rows.push_back(-1 - f.index);
  }
}

void CamerasPage::SelectCamera(int index, bool flyby) {
  const Session& s = form.session();
  int row = -1;
  if (flyby) {
    const auto flybys = ListFlybyCameras(s.level);
    // The first row whose flyby has the wanted sequence wins, because the loop stops as soon as
    // `row` is set.
    for (size_t r = 0; r < rows.size() && row < 0; ++r) {
      const int f = -1 - rows[r];
      if (rows[r] < 0 && size_t(f) < flybys.size() && flybys[size_t(f)].sequence == index)
        row = int(r);
    }
  } else {
    for (size_t r = 0; r < rows.size() && row < 0; ++r)
      if (rows[r] == index) row = int(r);
  }
  if (row < 0) return;
  CameraList->setCurrentRow(row);  // runs CameraListClick
  // Called directly as well, because setCurrentRow emits no signal when the row is already
  // current.
  CameraListClick();
}

void CamerasPage::CameraListClick() {
  const Session& s = form.session();
  const int row = CameraList->currentRow();
  CameraTriggers->clear();
  // A closed level or a row outside `rows` leaves the trigger list empty.
  if (!s.IsOpen() || row < 0 || size_t(row) >= rows.size()) return;
  std::vector<uint32_t> users;
  std::optional<SceneMarker> marker;
  int room = -1;
  if (rows[size_t(row)] >= 0) {
    const int index = rows[size_t(row)];
    // A camera's users are the triggers naming it as a camera plus those naming it as a sink.
    users = TriggersNaming(s.relations, TargetKind::kCamera, index);
    const auto sinks = TriggersNaming(s.relations, TargetKind::kSink, index);
    users.insert(users.end(), sinks.begin(), sinks.end());
    marker = CameraMarker(s, index);
    room = ListCameras(s.level, s.relations)[size_t(index)].room;
    // A sink's room word holds its strength: it names no room then.
    if (users.size() == sinks.size() && !sinks.empty()) room = -1;
  } else {
    const int index = -1 - rows[size_t(row)];
    const FlybyInfo f = ListFlybyCameras(s.level)[size_t(index)];
    users = TriggersNaming(s.relations, TargetKind::kFlyby, f.sequence);
    marker = FlybyMarker(s, index);
    room = f.room;
  }
  for (const uint32_t t : users) {
    const TriggerLine line = DescribeTrigger(s.level, s.catalog, s.floorData, s.relations, t);
    std::string text = line.typeName + " - " + TriggerPlace(line);
    for (const std::string& c : line.commands) text += " - " + c;
    auto* entry = new QListWidgetItem(QString::fromStdString(text));
    entry->setData(kRoomRole, line.room);
    entry->setData(kColumnRole, line.column);
    entry->setData(kRowRole, line.row);
    CameraTriggers->addItem(entry);
  }
  // This placeholder carries no room data, so a double click on it is ignored by the check in
  // CameraTriggersDblClick.
  if (users.empty()) CameraTriggers->addItem("(used by no trigger)");
  form.ShowMarker(marker, room);
}

void CamerasPage::CameraTriggersDblClick(QListWidgetItem* entry) {
  // Entries without stored room data, such as the placeholder, are skipped. A negative room is not
  // navigated to either.
  if (!entry || !entry->data(kRoomRole).isValid()) return;
  const int room = entry->data(kRoomRole).toInt();
  if (room >= 0)
    form.GoToSector(room, entry->data(kColumnRole).toInt(), entry->data(kRowRole).toInt());
}

}  // namespace ruvik
