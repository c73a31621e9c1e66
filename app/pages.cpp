/*
 * Builds the Rooms, Floor Data and Experiments pages of the window's tab control and runs their
 * handlers. Each page lays out its own controls and sends edits through the window: a handler
 * makes a Change from the session with an edit function and passes it to TForm1::ApplyChange,
 * which shows what changed. The filling methods block the controls' signals, so setting a box or a
 * list from the level never runs an edit or a selection handler. Only user clicks do that. The
 * room list's row change goes straight to the window's ListBox1Click, because a room selection
 * concerns several pages.
 */
#include "app/pages.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QGridLayout>

#include "app/main_window.h"
#include "app/window_logic.h"
#include "inspector/exact_edits.h"
#include "inspector/navigator.h"
#include "level/messages.h"

namespace ruvik {

namespace {
QGroupBox* Box(const QString& title, QLayout* layout) {
  // setLayout gives the box ownership of the layout.
  auto* box = new QGroupBox(title);
  box->setLayout(layout);
  return box;
}

}  // namespace

// ---- Rooms --------------------------------------------------------------------

RoomsPage::RoomsPage(TForm1& f) : form(f) {
  ListBox1 = MakeListBox("ListBox1", "Select the room you want to inspect");
  Memo1 = MakeMemo("Memo1", "Some tech info for current room");
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Button1 = Named(MakeButton("Button1", "Center Camera"), "Button1", "Center camera ");
  CheckBox1 = Named(new QCheckBox("Automatic"), "CheckBox1",
                    "Automatically center the camera when selecting a room");
  // Automatic centring of the camera starts on.
  CheckBox1->setChecked(true);
  CheckBox11 = Named(new QCheckBox("Water Enabled"), "CheckBox11");
  CheckBox12 = Named(new QCheckBox("Sky Enabled"), "CheckBox12");
  CheckBox13 = Named(new QCheckBox("Outdoor Enabled"), "CheckBox13");
  CheckBox14 = Named(new QCheckBox("QuickSand Enabled"), "CheckBox14");
  RadioButton9 = Named(new QRadioButton("Normal"), "RadioButton9");
  RadioButton10 = Named(new QRadioButton("Raining"), "RadioButton10");
  RadioButton11 = Named(new QRadioButton("Snowing"), "RadioButton11");
  // The three weather buttons end up with the same parent widget, so Qt keeps them mutually
  // exclusive, and Normal starts checked.
  RadioButton9->setChecked(true);

  auto* info = new QVBoxLayout;
  info->addWidget(Memo1);
  auto* centre = new QHBoxLayout;
  centre->addWidget(Button1);
  centre->addWidget(CheckBox1);
  centre->addStretch();
  info->addLayout(centre);
  auto* flags = new QVBoxLayout;
  for (QWidget* w : {CheckBox11, CheckBox12, CheckBox13, CheckBox14}) flags->addWidget(w);
  flags->addWidget(new QLabel("TRC Weather:"));
  auto* weather = new QHBoxLayout;
  for (QWidget* w : {RadioButton9, RadioButton10, RadioButton11}) weather->addWidget(w);
  flags->addLayout(weather);
  flags->addStretch();

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(ListBox1, 1);
  layout->addWidget(Box("Room Info", info), 2);
  layout->addWidget(Box("Room Flags", flags), 1);

  connect(ListBox1, &QListWidget::currentRowChanged, &form, &TForm1::ListBox1Click);
  connect(Button1, &QPushButton::clicked, this, &RoomsPage::Button1Click);
  // Edits run on the user's clicks; the room selection sets the boxes quietly.
  connect(CheckBox11, &QCheckBox::clicked, this, &RoomsPage::CheckBox11Click);
  connect(CheckBox12, &QCheckBox::clicked, this, &RoomsPage::CheckBox12Click);
  connect(CheckBox13, &QCheckBox::clicked, this, &RoomsPage::CheckBox13Click);
  connect(CheckBox14, &QCheckBox::clicked, this, &RoomsPage::CheckBox14Click);
  connect(RadioButton9, &QRadioButton::clicked, this, &RoomsPage::RadioButton9Click);
  connect(RadioButton10, &QRadioButton::clicked, this, &RoomsPage::RadioButton10Click);
  connect(RadioButton11, &QRadioButton::clicked, this, &RoomsPage::RadioButton11Click);
}

void RoomsPage::ShowRoom(const Ttrlevel& level, int r) {
  // Both the room count and the size of the rooms vector bound the index, so a count that
  // disagrees with the vector cannot read past its end.
  const bool room = r >= 0 && r < level.numRooms && size_t(r) < level.rooms.size();
  // With no room the flags are 0, so every box ends up unchecked.
  const std::array<bool, 4> checks = RoomFlagChecks(room ? level.rooms[r].flags : 0);
  QCheckBox* boxes[] = {CheckBox11, CheckBox12, CheckBox13, CheckBox14};
  for (size_t i = 0; i < checks.size(); ++i) {
    QSignalBlocker block(boxes[i]);
    boxes[i]->setChecked(checks[i]);
    EnableUnless(boxes[i], room ? QString() : QString("No room is selected."));
  }
  QRadioButton* weather[] = {RadioButton9, RadioButton10, RadioButton11};
  // With no room the buttons say no level is open. Otherwise WeatherMissing's text disables them,
  // and an empty text enables them.
  const QString noWeather =
      !room ? QString("No level is open.") : QString::fromStdString(WeatherMissing(level));
  for (QRadioButton* b : weather) EnableUnless(b, noWeather);
  // With no room Normal (0) is chosen. A negative choice leaves the buttons as they were.
  const int choice = room ? WeatherChoice(Weather(level)) : 0;
  if (choice >= 0) {
    QSignalBlocker block(weather[choice]);
    weather[choice]->setChecked(true);
  }
  if (room) {
    SetLines(Memo1, ShowRoomInfo(level.rooms[r]));
  } else {
    Memo1->clear();
  }
}

void RoomsPage::FillRoomList(const Session& s) {
  // Blocking the list's signals stops clear and addItem from firing currentRowChanged, which would
  // run the window's room selection on a half-filled list. The caller selects a row afterwards.
  QSignalBlocker block(ListBox1);
  ListBox1->clear();
  for (int r = 0; r < static_cast<int>(s.roomList.size()); ++r)
    ListBox1->addItem(QString::fromStdString(RoomListEntry(s, r)));
}

void RoomsPage::UpdateRoomEntries(const Session& s) {
  // Only rows that exist in both the list and the session are updated, and only their text, so the
  // current row stays the same.
  for (int r = 0; r < ListBox1->count() && r < static_cast<int>(s.roomList.size()); ++r)
    ListBox1->item(r)->setText(QString::fromStdString(RoomListEntry(s, r)));
}

void RoomsPage::Button1Click() {
  // Does nothing when no level is open.
  if (form.session().IsOpen()) form.CenterCamera();
}

namespace {
Change RoomFlag(Session& s, uint8_t bit, bool on) {
  // Every flag box edits the selected room. Checking selectedRoom's range is left to SetRoomFlag.
  return SetRoomFlag(s, s.selectedRoom, bit, on);
}
}  // namespace

void RoomsPage::CheckBox11Click() {
  // After a click, isChecked is the box's new state, and that becomes the flag's value.
  form.ApplyChange(RoomFlag(form.session(), kRoomFlagWater, CheckBox11->isChecked()));
}
void RoomsPage::CheckBox12Click() {
  form.ApplyChange(RoomFlag(form.session(), kRoomFlagSky, CheckBox12->isChecked()));
}
void RoomsPage::CheckBox13Click() {
  form.ApplyChange(RoomFlag(form.session(), kRoomFlagOutdoor, CheckBox13->isChecked()));
}
void RoomsPage::CheckBox14Click() {
  form.ApplyChange(RoomFlag(form.session(), kRoomFlagQuicksand, CheckBox14->isChecked()));
}
void RoomsPage::RadioButton9Click() {
  if (RadioButton9->isChecked() && form.session().IsOpen())
    form.ApplyChange(SetWeather(form.session(), 0));
}
void RoomsPage::RadioButton10Click() {
  if (RadioButton10->isChecked() && form.session().IsOpen())
    form.ApplyChange(SetWeather(form.session(), 1));
}
void RoomsPage::RadioButton11Click() {
  if (RadioButton11->isChecked() && form.session().IsOpen())
    form.ApplyChange(SetWeather(form.session(), 2));
}

// ---- Floor Data ----------------------------------------------------------------

FloorDataPage::FloorDataPage() {
  Memo3 = MakeMemo("Memo3", "Undetailed Unparsed info for current trigger");
  Memo2 = MakeMemo("Memo2", "Detailed parsed info for current trigger");
  // The texts line up in columns ("Timer            :"): a fixed-width font.
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  Memo3->setFont(fixed);
  Memo2->setFont(fixed);
  auto* raw = new QVBoxLayout;
  raw->addWidget(Memo3);
  auto* details = new QVBoxLayout;
  details->addWidget(Memo2);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Box("Raw floor data", raw), 1);
  layout->addWidget(Box("Trigger Details", details), 2);
}

void FloorDataPage::ShowSector(const SectorText& text) {
  // Memo3 gets the raw lines and Memo2 the parsed details. An empty SectorText, as OpenLevel
  // passes, leaves both empty.
  SetLines(Memo3, text.raw);
  SetLines(Memo2, text.details);
}

// ---- Experiments ----------------------------------------------------------------

ExperimentsPage::ExperimentsPage(TForm1& f) : form(f) {
  ListBox3 = MakeListBox("ListBox3");
  SpinEdit3 = MakeSpinEdit("SpinEdit3");
  SpeedButton6 = MakeSpeedButton("SpeedButton6", "<<EDIT>>");
  auto* inner = Named(new QTabWidget, "PageControl2");
  auto* trc = new QWidget;
  auto* trcLayout = new QHBoxLayout(trc);
  trcLayout->addWidget(ListBox3, 1);
  auto* edit = new QVBoxLayout;
  edit->addWidget(SpinEdit3);
  edit->addWidget(SpeedButton6);
  edit->addStretch();
  trcLayout->addLayout(edit);
  inner->addTab(trc, "TRC_Unknowns/Rooms");
  // The second tab is an empty widget.
  inner->addTab(new QWidget, "Other_Unknowns");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(inner);
  connect(ListBox3, &QListWidget::currentRowChanged, this, &ExperimentsPage::ListBox3Click);
  connect(SpeedButton6, &QToolButton::clicked, this, &ExperimentsPage::SpeedButton6Click);
}

void ExperimentsPage::Fill(const troom& room) {
  // With signals blocked, the refill does not run ListBox3Click. Afterwards no row is selected.
  QSignalBlocker block(ListBox3);
  ListBox3->clear();
  for (const std::string& line : TrcRoomLines(room))
    ListBox3->addItem(QString::fromStdString(line));
}

void ExperimentsPage::ListBox3Click() {
  const Session& s = form.session();
  // When TrcRoomLineValue returns no value, as for row -1, the spin edit keeps its value.
  if (const auto value = TrcRoomLineValue(s.level, s.selectedRoom, ListBox3->currentRow()))
    SpinEdit3->setValue(*value);
}

void ExperimentsPage::SpeedButton6Click() {
  Session& s = form.session();
  // Writes the spin edit's value into the field of the selected line of the selected room. The row
  // may be -1, and SetTrcRoomField deals with that.
  form.ApplyChange(SetTrcRoomField(s, s.selectedRoom, ListBox3->currentRow(), SpinEdit3->value()));
}

}  // namespace ruvik
