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
#include "app/items_page.h"
#include "app/static_meshes_page.h"
#include "inspector/edits.h"
#include "inspector/session.h"

namespace ruvik {

class TForm1;

class RoomsPage : public QWidget {
  Q_OBJECT
 public:
  explicit RoomsPage(TForm1& form);
  // Fills the room flag boxes, the weather buttons and the room text of the
  // selected room without running their handlers; for no room (-1) empties
  // them and disables the flags. The weather buttons are enabled only for a
  // level that stores the weather.
  void ShowRoom(const Ttrlevel& level, int room);
  // The room list of the open level: one entry per room with its counts.
  void FillRoomList(const Session& session);
  // The entries' counts again, after an edit changed them.
  void UpdateRoomEntries(const Session& session);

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

class FloorDataPage : public QWidget {
  Q_OBJECT
 public:
  FloorDataPage();
  void ShowSector(const SectorText& text);

  QPlainTextEdit *Memo3, *Memo2;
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
