#include "app/pages.h"

#include <QBoxLayout>
#include <QGridLayout>

#include "app/command_links.h"
#include "app/main_window.h"
#include "app/triggered_by_list.h"
#include "app/window_logic.h"
#include "level/messages.h"

namespace ruvik {

namespace {
// A spin edit with its button on one row of a grid.
void AddEditRow(QGridLayout* grid, int row, QSpinBox* spin, QPushButton* button) {
  grid->addWidget(spin, row, 0);
  grid->addWidget(button, row, 1);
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
  CheckBox1->setChecked(true);
  CheckBox11 = Named(new QCheckBox("Water Enabled"), "CheckBox11");
  CheckBox12 = Named(new QCheckBox("Sky Enabled"), "CheckBox12");
  CheckBox13 = Named(new QCheckBox("Outdoor Enabled"), "CheckBox13");
  CheckBox14 = Named(new QCheckBox("QuickSand Enabled"), "CheckBox14");
  RadioButton9 = Named(new QRadioButton("Normal"), "RadioButton9");
  RadioButton10 = Named(new QRadioButton("Raining"), "RadioButton10");
  RadioButton11 = Named(new QRadioButton("Snowing"), "RadioButton11");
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
  const troom& room = level.rooms[r];
  const std::array<bool, 4> checks = RoomFlagChecks(room.flags);
  QCheckBox* boxes[] = {CheckBox11, CheckBox12, CheckBox13, CheckBox14};
  for (size_t i = 0; i < checks.size(); ++i) {
    QSignalBlocker block(boxes[i]);
    boxes[i]->setChecked(checks[i]);
  }
  QRadioButton* weather[] = {RadioButton9, RadioButton10, RadioButton11};
  const int choice = WeatherChoice(Weather(level));
  if (choice >= 0) {
    QSignalBlocker block(weather[choice]);
    weather[choice]->setChecked(true);
  }
  SetLines(Memo1, ShowRoomInfo(room));
}

void RoomsPage::Button1Click() {
  if (form.session().IsOpen()) form.CenterCamera();
}

namespace {
Change RoomFlag(Session& s, uint8_t bit, bool on) {
  return SetRoomFlag(s, s.selectedRoom, bit, on);
}
}  // namespace

void RoomsPage::CheckBox11Click() {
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

// ---- Items ----------------------------------------------------------------------

ItemsPage::ItemsPage(TForm1& f) : form(f) {
  ListBox2 = MakeListBox("ListBox2", "double click for get the room where is placed");
  Label1 = Named(new QLabel("Room:"), "Label1");
  Label2 = Named(new QLabel("Obj.ID:"), "Label2");
  Label3 = Named(new QLabel("OCB:"), "Label3");
  Label4 = Named(new QLabel("Flag:"), "Label4");
  SpeedButton2 = MakeSpeedButton("SpeedButton2", "Find Where is\nTriggered");
  SpeedButton3 = MakeSpeedButton("SpeedButton3", "Find Where is\nTriggered Next");
  ComboBox1 = Named(new QComboBox, "ComboBox1", "Movables avalables into this level");
  SpeedButton1 =
      MakeSpeedButton("SpeedButton1", "Find Next", "Find where else this movable is placed");
  ComboBox2 = Named(new QComboBox, "ComboBox2", "Select trigger type you want to search");
  ComboBox3 = Named(new QComboBox, "ComboBox3", "Select trigger command you want to search");
  for (const char* text : kTriggerTypeChoices) ComboBox2->addItem(text);
  for (const char* text : kTriggerCommandChoices) ComboBox3->addItem(text);
  SpeedButton4 = MakeSpeedButton("SpeedButton4", "Find");
  SpeedButton5 = MakeSpeedButton("SpeedButton5", "Find Next");
  SpinEdit1 = MakeSpinEdit("SpinEdit1");
  SpinEdit2 = MakeSpinEdit("SpinEdit2");
  SpinEdit4 = MakeSpinEdit("SpinEdit4");
  SpinEdit7 = MakeSpinEdit("SpinEdit7");
  SpinEdit8 = MakeSpinEdit("SpinEdit8");
  SpinEdit9 = MakeSpinEdit("SpinEdit9");
  Button2 = MakeButton("Button2", "Change ID");
  Button3 = MakeButton("Button3", "Change OCB");
  Button4 = MakeButton("Button4", "Rotate");
  Button11 = MakeButton("Button11", "Change -X-");
  Button5 = MakeButton("Button5", "Change -Y-");
  Button12 = MakeButton("Button12", "Change -Z-");
  Button13 = MakeButton("Button13", "Change -R-");
  Button6 = MakeButton("Button6", "Duplicate");
  const char* flagCaptions[] = {"1", "2", "3", "4", "5", "C", "I"};
  auto* flagLayout = new QHBoxLayout;
  for (size_t i = 0; i < flagButtons.size(); ++i) {
    auto* b = MakeSpeedButton(("FlagButton" + std::to_string(i + 1)).c_str(), flagCaptions[i]);
    b->setCheckable(true);
    // They show the item's flags; pressing them changes nothing.
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    b->setFocusPolicy(Qt::NoFocus);
    flagButtons[i] = b;
    flagLayout->addWidget(b);
  }
  SetHint(flagButtons[5], "Clear Body");
  SetHint(flagButtons[6], "Invisible");

  // Items in Level: the list, the labels and the trigger search buttons.
  auto* labels = new QVBoxLayout;
  for (QWidget* w : {Label1, Label2, Label3, Label4}) labels->addWidget(w);
  labels->addWidget(SpeedButton2);
  labels->addWidget(SpeedButton3);
  labels->addStretch();
  auto* itemsBox = new QHBoxLayout;
  itemsBox->addWidget(ListBox2, 1);
  itemsBox->addLayout(labels);

  auto* find = new QVBoxLayout;
  auto* findItem = new QHBoxLayout;
  findItem->addWidget(ComboBox1, 1);
  findItem->addWidget(SpeedButton1);
  find->addLayout(findItem);
  auto* commands = new QGridLayout;
  commands->addWidget(ComboBox2, 0, 0);
  commands->addWidget(SpeedButton4, 0, 1);
  commands->addWidget(ComboBox3, 1, 0);
  commands->addWidget(SpeedButton5, 1, 1);
  find->addWidget(Box("Find for Commands", commands));
  auto* activation = Box("Activation Flag", flagLayout);
  activation->setObjectName("GroupBoxActivation");
  SetHint(activation, "Activation Bits Flags");
  find->addWidget(activation);
  find->addStretch();

  auto* edits = new QGridLayout;
  AddEditRow(edits, 0, SpinEdit1, Button2);
  AddEditRow(edits, 1, SpinEdit2, Button3);
  AddEditRow(edits, 2, SpinEdit7, Button11);
  AddEditRow(edits, 3, SpinEdit4, Button5);
  AddEditRow(edits, 4, SpinEdit8, Button12);
  AddEditRow(edits, 5, SpinEdit9, Button13);
  edits->addWidget(Button4, 6, 0);
  edits->addWidget(Button6, 6, 1);
  edits->setRowStretch(7, 1);

  triggeredBy = new TriggeredByList(form);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Box("Items in Level", itemsBox), 3);
  layout->addWidget(triggeredBy, 3);
  layout->addLayout(find, 2);
  layout->addLayout(edits, 2);

  connect(ListBox2, &QListWidget::currentRowChanged, this, &ItemsPage::ListBox2Click);
  connect(ListBox2, &QListWidget::itemDoubleClicked, this, &ItemsPage::ListBox2DblClick);
  connect(ComboBox1, &QComboBox::activated, this, &ItemsPage::ComboBox1Change);
  connect(SpeedButton1, &QToolButton::clicked, this, &ItemsPage::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &ItemsPage::SpeedButton2Click);
  connect(SpeedButton3, &QToolButton::clicked, this, &ItemsPage::SpeedButton3Click);
  connect(SpeedButton4, &QToolButton::clicked, this, &ItemsPage::SpeedButton4Click);
  connect(SpeedButton5, &QToolButton::clicked, this, &ItemsPage::SpeedButton5Click);
  connect(Button2, &QPushButton::clicked, this, &ItemsPage::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &ItemsPage::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &ItemsPage::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &ItemsPage::Button5Click);
  connect(Button6, &QPushButton::clicked, this, &ItemsPage::Button6Click);
  connect(Button11, &QPushButton::clicked, this, &ItemsPage::Button11Click);
  connect(Button12, &QPushButton::clicked, this, &ItemsPage::Button12Click);
  connect(Button13, &QPushButton::clicked, this, &ItemsPage::Button13Click);
}

void ItemsPage::FillLists(const Session& s) {
  QSignalBlocker blockList(ListBox2);
  QSignalBlocker blockCombo(ComboBox1);
  ComboBox1->clear();
  for (const std::string& name : s.moveableList) ComboBox1->addItem(QString::fromStdString(name));
  ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
  ListBox2->clear();
  QStringList entries;
  entries.reserve(static_cast<qsizetype>(s.itemList.size()));
  for (const std::string& entry : s.itemList) entries << QString::fromStdString(entry);
  ListBox2->addItems(entries);
}

void StaticMeshesPage::SelectRow(int row) {
  {
    QSignalBlocker block(ListBox4);
    ListBox4->setCurrentRow(row);
  }
  ListBox4Click();
}

void ItemsPage::SelectRow(int row) {
  QSignalBlocker block(ListBox2);
  ListBox2->setCurrentRow(row);
}

void ItemsPage::ListBox2Click() {
  Session& s = form.session();
  if (!s.IsOpen()) return;
  const int i = ListBox2->currentRow();
  const ItemInfo info = ShowItemInfo(s.level, i);
  if (!info.valid) return;
  SpinEdit1->clear();
  SpinEdit2->clear();
  Label2->setText(QString::fromStdString(info.label2));
  SpinEdit1->setValue(info.objectId);
  Label1->setText(QString::fromStdString(info.label1));
  Label3->setText(QString::fromStdString(info.label3));
  SpinEdit2->setValue(info.ocb);
  SpinEdit4->setValue(info.spin4);
  SpinEdit7->setValue(info.spin7);
  SpinEdit8->setValue(info.spin8);
  SpinEdit9->setValue(info.room);
  Label4->setText(QString::fromStdString(info.label4));
  for (size_t b = 0; b < flagButtons.size(); ++b) flagButtons[b]->setChecked(info.buttons[b]);
  triggeredBy->ShowItem(s, i);
  const int slot = s.SelectItem(i);
  if (slot >= 0 && slot < ComboBox1->count()) {
    QSignalBlocker block(ComboBox1);
    ComboBox1->setCurrentIndex(slot);
  }
  form.RebuildView();
}

void ItemsPage::ListBox2DblClick() {
  Session& s = form.session();
  int objectId = 0, room = 0;
  if (!s.IsOpen() || !CombinedItem(s.level, ListBox2->currentRow(), objectId, room)) return;
  if (room >= 0 && room < s.level.numRooms) form.SelectRoom(room);
}

void ItemsPage::ShowFindResult(const SearchResult& result) {
  if (!result.found) {
    if (!result.message.empty()) ShowMessage(result.message);
    return;
  }
  form.SelectItem(result.item);
  if (result.room >= 0) form.SelectRoom(result.room);
}

void ItemsPage::ComboBox1Change() {
  if (form.session().IsOpen())
    ShowFindResult(form.session().FindNextItem(ComboBox1->currentIndex(), -1));
}

void ItemsPage::SpeedButton1Click() {
  if (form.session().IsOpen())
    ShowFindResult(form.session().FindNextItem(ComboBox1->currentIndex(), ListBox2->currentRow()));
}

void ItemsPage::SpeedButton2Click() {
  Session& s = form.session();
  if (!s.IsOpen()) return;
  s.findCursor = 1;
  form.ShowFoundSector(s.FindItemTrigger(ListBox2->currentRow()));
}

void ItemsPage::SpeedButton3Click() {
  Session& s = form.session();
  if (!s.IsOpen()) return;
  s.findCursor += 1;
  form.ShowFoundSector(s.FindItemTrigger(ListBox2->currentRow()));
}

void ItemsPage::SpeedButton4Click() {
  Session& s = form.session();
  if (!s.IsOpen()) return;
  s.findCursor = 1;
  form.ShowFoundSector(s.FindCommand(ComboBox2->currentIndex(), ComboBox3->currentIndex()));
}

void ItemsPage::SpeedButton5Click() {
  Session& s = form.session();
  if (!s.IsOpen()) return;
  s.findCursor += 1;
  form.ShowFoundSector(s.FindCommand(ComboBox2->currentIndex(), ComboBox3->currentIndex()));
}

// Item edits act on the selected entry of the item list.
void ItemsPage::Button2Click() {
  form.ApplyChange(ChangeItemId(form.session(), ListBox2->currentRow(), SpinEdit1->value()));
}
void ItemsPage::Button3Click() {
  form.ApplyChange(ChangeItemOcb(form.session(), ListBox2->currentRow(), SpinEdit2->value()));
}
void ItemsPage::Button4Click() {
  form.ApplyChange(RotateItem(form.session(), ListBox2->currentRow()));
}
void ItemsPage::Button11Click() {
  form.ApplyChange(ChangeItemX(form.session(), ListBox2->currentRow(), SpinEdit7->value()));
}
void ItemsPage::Button5Click() {
  form.ApplyChange(ChangeItemY(form.session(), ListBox2->currentRow(), SpinEdit4->value()));
}
void ItemsPage::Button12Click() {
  form.ApplyChange(ChangeItemZ(form.session(), ListBox2->currentRow(), SpinEdit8->value()));
}
void ItemsPage::Button13Click() {
  form.ApplyChange(ChangeItemRoom(form.session(), ListBox2->currentRow(), SpinEdit9->value()));
}
void ItemsPage::Button6Click() {
  form.ApplyChange(DuplicateItem(form.session(), ListBox2->currentRow()));
}

// ---- Floor Data ----------------------------------------------------------------

FloorDataPage::FloorDataPage(TForm1& form) {
  Memo3 = MakeMemo("Memo3", "Undetailed Unparsed info for current trigger");
  Memo2 = MakeMemo("Memo2", "Detailed parsed info for current trigger");
  links = new CommandLinks(form);
  auto* raw = new QVBoxLayout;
  raw->addWidget(Memo3);
  auto* details = new QVBoxLayout;
  details->addWidget(Memo2);
  auto* go = new QVBoxLayout;
  go->addWidget(links);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Box("Raw floor data", raw), 1);
  layout->addWidget(Box("Trigger Details", details), 2);
  layout->addWidget(Box("Go to", go), 1);
}

void FloorDataPage::ShowSector(const SectorText& text) {
  SetLines(Memo3, text.raw);
  SetLines(Memo2, text.details);
}

// ---- Static Meshes ----------------------------------------------------------------

StaticMeshesPage::StaticMeshesPage(TForm1& f) : form(f) {
  ListBox4 = MakeListBox("ListBox4");
  SpeedButton7 = MakeSpeedButton("SpeedButton7", "Find Where is\nTriggered");
  SpeedButton8 = MakeSpeedButton("SpeedButton8", "Find Where is\nTriggered Next");
  SpinEdit5 = MakeSpinEdit("SpinEdit5");
  SpinEdit6 = MakeSpinEdit("SpinEdit6");
  SpinEdit10 = MakeSpinEdit("SpinEdit10");
  SpinEdit11 = MakeSpinEdit("SpinEdit11");
  Button7 = MakeButton("Button7", "Change ID");
  Button15 = MakeButton("Button15", "Change -X-");
  Button8 = MakeButton("Button8", "Change -Y-");
  Button14 = MakeButton("Button14", "Change -Z-");
  Button9 = MakeButton("Button9", "Rotate");
  Button10 = MakeButton("Button10", "Duplicate");

  auto* listBox = new QHBoxLayout;
  listBox->addWidget(ListBox4, 1);
  auto* searches = new QVBoxLayout;
  searches->addWidget(SpeedButton7);
  searches->addWidget(SpeedButton8);
  searches->addStretch();
  listBox->addLayout(searches);
  auto* edits = new QGridLayout;
  AddEditRow(edits, 0, SpinEdit5, Button7);
  AddEditRow(edits, 1, SpinEdit10, Button15);
  AddEditRow(edits, 2, SpinEdit6, Button8);
  AddEditRow(edits, 3, SpinEdit11, Button14);
  edits->addWidget(Button9, 4, 0);
  edits->addWidget(Button10, 4, 1);
  edits->setRowStretch(5, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Box("Static Meshes in Room", listBox), 1);
  layout->addLayout(edits);
  layout->addStretch();

  connect(ListBox4, &QListWidget::currentRowChanged, this, &StaticMeshesPage::ListBox4Click);
  connect(Button7, &QPushButton::clicked, this, &StaticMeshesPage::Button7Click);
  connect(Button8, &QPushButton::clicked, this, &StaticMeshesPage::Button8Click);
  connect(Button9, &QPushButton::clicked, this, &StaticMeshesPage::Button9Click);
  connect(Button10, &QPushButton::clicked, this, &StaticMeshesPage::Button10Click);
  connect(Button14, &QPushButton::clicked, this, &StaticMeshesPage::Button14Click);
  connect(Button15, &QPushButton::clicked, this, &StaticMeshesPage::Button15Click);
  // The same searches as on the items page, for the selected item.
  connect(SpeedButton7, &QToolButton::clicked, &f, [&f] { f.items->SpeedButton2Click(); });
  connect(SpeedButton8, &QToolButton::clicked, &f, [&f] { f.items->SpeedButton3Click(); });
}

void StaticMeshesPage::FillList(int numStatics) {
  QSignalBlocker block(ListBox4);
  ListBox4->clear();
  for (int k = 1; k <= numStatics; ++k) ListBox4->addItem(QString("Static Mesh#%1").arg(k));
}

void StaticMeshesPage::ListBox4Click() {
  StaticInfo info;
  if (!form.session().SelectStatic(ListBox4->currentRow(), info)) return;
  SpinEdit5->setValue(info.objectId);
  SpinEdit6->setValue(info.y);
  SpinEdit10->setValue(info.x);
  SpinEdit11->setValue(info.z);
  form.RebuildView();
}

// Static edits act on the selected static of the selected room.
void StaticMeshesPage::Button7Click() {
  Session& s = form.session();
  form.ApplyChange(ChangeStaticId(s, s.selectedRoom, ListBox4->currentRow(), SpinEdit5->value()));
}
void StaticMeshesPage::Button15Click() {
  Session& s = form.session();
  form.ApplyChange(ChangeStaticX(s, s.selectedRoom, ListBox4->currentRow(), SpinEdit10->value()));
}
void StaticMeshesPage::Button8Click() {
  Session& s = form.session();
  form.ApplyChange(ChangeStaticY(s, s.selectedRoom, ListBox4->currentRow(), SpinEdit6->value()));
}
void StaticMeshesPage::Button14Click() {
  Session& s = form.session();
  form.ApplyChange(ChangeStaticZ(s, s.selectedRoom, ListBox4->currentRow(), SpinEdit11->value()));
}
void StaticMeshesPage::Button9Click() {
  Session& s = form.session();
  form.ApplyChange(RotateStatic(s, s.selectedRoom, ListBox4->currentRow()));
}
void StaticMeshesPage::Button10Click() {
  Session& s = form.session();
  form.ApplyChange(DuplicateStatic(s, s.selectedRoom, ListBox4->currentRow()));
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
  inner->addTab(new QWidget, "Other_Unknowns");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(inner);
  connect(ListBox3, &QListWidget::currentRowChanged, this, &ExperimentsPage::ListBox3Click);
  connect(SpeedButton6, &QToolButton::clicked, this, &ExperimentsPage::SpeedButton6Click);
}

void ExperimentsPage::Fill(const troom& room) {
  QSignalBlocker block(ListBox3);
  ListBox3->clear();
  for (const std::string& line : TrcRoomLines(room))
    ListBox3->addItem(QString::fromStdString(line));
}

void ExperimentsPage::ListBox3Click() {
  const Session& s = form.session();
  if (const auto value = TrcRoomLineValue(s.level, s.selectedRoom, ListBox3->currentRow()))
    SpinEdit3->setValue(*value);
}

void ExperimentsPage::SpeedButton6Click() {
  Session& s = form.session();
  form.ApplyChange(SetTrcRoomField(s, s.selectedRoom, ListBox3->currentRow(), SpinEdit3->value()));
}

}  // namespace ruvik
