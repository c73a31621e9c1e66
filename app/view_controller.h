// The window's controls of the 3D view beyond the described View menu: the
// view range (Selected Room, Neighbours with a depth, Whole Level), the
// flipmap and its group, portal outlines, free flight or Orbit with its
// speed, "Go To", "Help > Controls", and the links of the room text's
// neighbours. It drives the window's scene view; the menu entries are in the
// window's action table.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSettings>
#include <QTimer>

#include "scene/scene_view.h"

class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QSpinBox;
class QToolBar;

namespace ruvik {

class TForm1;
class GLPanel;
class ActionTable;

// The keys and mouse gestures of the 3D view, as "Help > Controls" lists them.
QString ControlsText();

// The room a click on line `line` (0-based) of a room text opens: a number
// listed under "Neighbors"; -1 for any other line.
int NeighbourOnLine(const QStringList& lines, int line);

class ViewController : public QObject {
  Q_OBJECT

 public:
  // `panel` is null when the window has no 3D view.
  ViewController(TForm1& form, SceneView& view, GLPanel* panel, const ActionTable& actions,
                 QToolBar* toolBar);

  // A level was opened: the flip groups it offers.
  void LevelOpened();
  void RestoreSettings(const QSettings& settings);
  void SaveSettings(QSettings& settings) const;
  // The range, flip and outline choices as the controls hold them.
  RangeOptions Range() const;
  double Speed() const;
  // Flies (or, orbiting, moves the centre) to the selected item, static
  // mesh, sector or room, by the page in front.
  void GoTo();
  // Steps a running "Go To" path and the held flight keys.
  void Tick();
  bool Flying() const { return path.active || keys.Any(); }
  QDialog* ControlsDialog() const { return controls; }

  QComboBox* rangeBox;
  QSpinBox* depthBox;
  QComboBox* flipGroupBox;
  QDoubleSpinBox* speedBox;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyRange();
  void SetRangeChoice(ViewRange range);
  void ShowControls();
  bool KeysReachTheView() const;
  bool FlightKey(int key, bool pressed);
  void StartTimer();

  TForm1& form;
  SceneView& view;
  GLPanel* panel;
  const ActionTable& actions;
  QDialog* controls = nullptr;
  QTimer timer;
  QElapsedTimer clock;
  FlightKeys keys;
  bool looking = false;
  QPoint lookFrom;
  struct Path {
    bool active = false;
    FlightCamera from, to;
    double seconds = 0, length = 0.6;
  } path;
};

}  // namespace ruvik
