// The "Static Meshes" page: the statics of the selected room with their
// values and edits.
#pragma once

#include <QDoubleSpinBox>
#include <QWidget>

#include "app/controls.h"
#include "inspector/session.h"

namespace ruvik {

class TForm1;

class StaticMeshesPage : public QWidget {
  Q_OBJECT
 public:
  explicit StaticMeshesPage(TForm1& form);
  // "Static Mesh#1" .. "Static Mesh#n" of a room, none selected.
  void FillList(int numStatics);
  // Selects a row of the list and shows that static's boxes.
  void SelectRow(int row);
  // Shows static k of the selected room, or empties the boxes and disables
  // the edits when there is no such static.
  void ShowStatic(int k);

  QListWidget* ListBox4;
  // Object id, y, x, z (level units), intensities.
  QSpinBox *SpinEdit5, *SpinEdit6, *SpinEdit10, *SpinEdit11;
  QSpinBox *StaticIntensityEdit1, *StaticIntensityEdit2;
  QDoubleSpinBox* StaticAngleEdit;  // degrees
  QPushButton *Button7, *Button8, *Button9, *Button10, *Button14, *Button15;
  QPushButton *StaticAngleButton, *StaticIntensityButton1, *StaticIntensityButton2;

 public slots:
  void ListBox4Click();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void Button10Click();
  void Button14Click();
  void Button15Click();
  void StaticAngleButtonClick();
  void StaticIntensityButton1Click();
  void StaticIntensityButton2Click();

 private:
  TForm1& form;
};

}  // namespace ruvik
