// The pages of the window's page control, one class each. A page owns its
// controls (named as on the form) and its handlers; what concerns several
// pages goes through the window (TForm1).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QWidget>
#include <array>

#include "app/controls.h"
#include "inspector/edits.h"
#include "inspector/session.h"

namespace ruvik {

class TForm1;
class TriggeredByList;
class CommandLinks;

class RoomsPage : public QWidget {
  Q_OBJECT
 public:
  explicit RoomsPage(TForm1& form);
  // Fills the room flag boxes, the weather buttons and the room text of the
  // selected room without running their handlers.
  void ShowRoom(const Ttrlevel& level, int room);

  QListWidget* ListBox1;
  QPlainTextEdit* Memo1;
  QPushButton* Button1;
  QCheckBox* CheckBox1;
  QCheckBox *CheckBox11, *CheckBox12, *CheckBox13, *CheckBox14;
  QRadioButton *RadioButton9, *RadioButton10, *RadioButton11;

 public slots:
  void Button1Click();
  void CheckBox11Click();
  void CheckBox12Click();
  void CheckBox13Click();
  void CheckBox14Click();
  void RadioButton9Click();
  void RadioButton10Click();
  void RadioButton11Click();

 private:
  TForm1& form;
};

class ItemsPage : public QWidget {
  Q_OBJECT
 public:
  explicit ItemsPage(TForm1& form);
  // Lists of a newly opened level.
  void FillLists(const Session& session);
  // Selects entry `row` of the item list without running its handler.
  void SelectRow(int row);

  QListWidget* ListBox2;
  QLabel *Label1, *Label2, *Label3, *Label4;
  QComboBox *ComboBox1, *ComboBox2, *ComboBox3;
  QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5;
  QSpinBox *SpinEdit1, *SpinEdit2, *SpinEdit4, *SpinEdit7, *SpinEdit8, *SpinEdit9;
  QPushButton *Button2, *Button3, *Button4, *Button5, *Button6, *Button11, *Button12, *Button13;
  // "1" to "5", "C", "I".
  std::array<QToolButton*, 7> flagButtons{};
  // The triggers that name the selected item.
  TriggeredByList* triggeredBy;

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

 private:
  void ShowFindResult(const SearchResult& result);
  TForm1& form;
};

class FloorDataPage : public QWidget {
  Q_OBJECT
 public:
  explicit FloorDataPage(TForm1& form);
  void ShowSector(const SectorText& text);

  QPlainTextEdit *Memo3, *Memo2;
  // The commands of the shown sector's triggers that lead somewhere.
  CommandLinks* links;
};

class StaticMeshesPage : public QWidget {
  Q_OBJECT
 public:
  explicit StaticMeshesPage(TForm1& form);
  // "Static Mesh#1" .. "Static Mesh#n" of a room.
  void FillList(int numStatics);
  // Selects a row of the list and shows that static's boxes.
  void SelectRow(int row);

  QListWidget* ListBox4;
  QToolButton *SpeedButton7, *SpeedButton8;
  QSpinBox *SpinEdit5, *SpinEdit6, *SpinEdit10, *SpinEdit11;
  QPushButton *Button7, *Button8, *Button9, *Button10, *Button14, *Button15;

 public slots:
  void ListBox4Click();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void Button10Click();
  void Button14Click();
  void Button15Click();

 private:
  TForm1& form;
};

// The page the user cannot open: raw fields of a TRC room header.
class ExperimentsPage : public QWidget {
  Q_OBJECT
 public:
  explicit ExperimentsPage(TForm1& form);
  // The thirteen lines of a room, none selected.
  void Fill(const troom& room);

  QListWidget* ListBox3;
  QSpinBox* SpinEdit3;
  QToolButton* SpeedButton6;

 public slots:
  void ListBox3Click();
  void SpeedButton6Click();

 private:
  TForm1& form;
};

}  // namespace ruvik
