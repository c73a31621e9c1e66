// The "Cameras and sinks" page: the level's cameras (sinks among them) and,
// in TR4 and TRC, its flyby cameras by sequence, with room and position and
// the triggers that use each. Selecting one marks it in the 3D view.
#pragma once

#include <QWidget>
#include <vector>

class QListWidget;
class QListWidgetItem;

namespace ruvik {

class TForm1;
class Session;

class CamerasPage : public QWidget {
  Q_OBJECT
 public:
  explicit CamerasPage(TForm1& form);
  // Lists of a newly opened level.
  void Fill(const Session& session);
  // Selects camera `index` (or the first flyby camera of sequence `index`).
  void SelectCamera(int index, bool flyby);

  QListWidget* CameraList;
  QListWidget* CameraTriggers;

 public slots:
  void CameraListClick();
  void CameraTriggersDblClick(QListWidgetItem* entry);

 private:
  TForm1& form;
  // Per row of CameraList: camera index, or -1 - flyby index.
  std::vector<int> rows;
};

}  // namespace ruvik
