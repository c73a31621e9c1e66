// The "Items" page: the item list with its filter, the selected entry's
// values and flags, the searches and the item edits.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QWidget>
#include <array>

#include "app/controls.h"
#include "inspector/exact_edits.h"
#include "inspector/session.h"

namespace ruvik {

class TForm1;

class ItemsPage : public QWidget {
  Q_OBJECT
 public:
  explicit ItemsPage(TForm1& form);
  // Lists of a newly opened level (or of none), filtered as the filter says.
  void FillLists(const Session& session);
  // Selects entry `row` of the item list without running its handler.
  void SelectRow(int row);
  // Shows the values of entry `row` of the open level, or empties the
  // fields and disables the edits when there is no such entry.
  void ShowItem(int row);
  // Hides the entries the filter box and "This room only" leave out.
  void ApplyFilter();

  QListWidget* ListBox2;
  QLineEdit* ItemFilter;
  QCheckBox* ThisRoomOnly;
  QLabel *Label1, *Label2, *Label3, *Label4;
  QComboBox *ComboBox1, *ComboBox2, *ComboBox3;
  QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5;
  // Object id, OCB, y, x, z (level units), room; the intensities.
  QSpinBox *SpinEdit1, *SpinEdit2, *SpinEdit4, *SpinEdit7, *SpinEdit8, *SpinEdit9;
  QSpinBox *IntensityEdit1, *IntensityEdit2;
  QDoubleSpinBox* AngleEdit;  // degrees
  QPushButton *Button2, *Button3, *Button4, *Button5, *Button6, *Button11, *Button12, *Button13;
  QPushButton *ButtonAngle, *ButtonIntensity1, *ButtonIntensity2, *ButtonDelete;
  // "1" to "5" (activation mask), "C" (clear body), "I" (invisible), "O" (one shot).
  std::array<QToolButton*, 8> flagButtons{};

 public slots:
  void ListBox2Click();
  void ListBox2DblClick();
  void ComboBox1Change();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void SpeedButton5Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button11Click();
  void Button12Click();
  void Button13Click();
  void ButtonAngleClick();
  void ButtonIntensity1Click();
  void ButtonIntensity2Click();
  void ButtonDeleteClick();
  // A flag button was pressed: one edit of the flags word.
  void FlagButtonClick(int button);

 private:
  void ShowFindResult(const SearchResult& result);
  // Enables what the entry's game holds; the others say why in their tooltip.
  void EnableEdits(const Session& session, int row, bool valid);
  TForm1& form;
};

}  // namespace ruvik
