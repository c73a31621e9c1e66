/*
 * The Items page lists the level's items and edits the one selected. FillLists loads the item list
 * and the movable combo from the session, and ApplyFilter only hides rows, so a row number stays
 * an item index throughout. Selecting a row runs ListBox2Click, which fills the fields through
 * ShowItem, enables the edit controls through EnableEdits, and rebuilds the view. Each edit button
 * builds a Change for the current row with its field's value and passes it to form.ApplyChange.
 * The find buttons share the session's findCursor: Find sets it to 1 and Find Next adds one before
 * the same search runs again.
 */
#include "app/items_page.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>

#include "app/main_window.h"
#include "inspector/edits.h"
#include "inspector/navigator.h"
#include "level/messages.h"

namespace ruvik {

namespace {

// Shown as the tooltip of a control that is disabled for an AI object, or for no selection.
const char kNotForAiObjects[] = "This command changes items only, not AI objects.";
const char kNoSelection[] = "Select an item of the open level first.";

QGroupBox* Box(const QString& title, QLayout* layout) {
  auto* box = new QGroupBox(title);
  box->setLayout(layout);
  return box;
}

// A field limited to 0..65535, the range of the unsigned 16-bit intensities.
QSpinBox* WordEdit(const char* name) {
  auto* spin = MakeSpinEdit(name);
  spin->setRange(0, 0xFFFF);
  return spin;
}

}  // namespace

ItemsPage::ItemsPage(TForm1& f) : form(f) {
  ListBox2 = MakeListBox("ListBox2", "double click for get the room where is placed");
  ItemFilter = Named(new QLineEdit, "ItemFilter",
                     "Show only the items whose name, object id (id:N), room (room:N) or index "
                     "(#N) match; a plain number matches any of the three");
  ItemFilter->setPlaceholderText("Filter: name, id, room");
  ItemFilter->setClearButtonEnabled(true);
  ThisRoomOnly = Named(new QCheckBox("This room only"), "ThisRoomOnly",
                       "Show only the items of the room selected on the Rooms page");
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
  // The combo row index is the value later passed to FindCommand.
  for (const char* text : kTriggerTypeChoices) ComboBox2->addItem(text);
  for (const char* text : kTriggerCommandChoices) ComboBox3->addItem(text);
  SpeedButton4 = MakeSpeedButton("SpeedButton4", "Find");
  SpeedButton5 = MakeSpeedButton("SpeedButton5", "Find Next");
  SpinEdit1 = MakeSpinEdit("SpinEdit1");
  SpinEdit2 = MakeSpinEdit("SpinEdit2");
  // Accepts both the signed and the unsigned reading of an OCB. Button3Click casts through
  // uint16_t, so 65535 and -1 store the same value.
  SpinEdit2->setRange(-32768, 65535);
  SpinEdit4 = MakeSpinEdit("SpinEdit4");
  SpinEdit7 = MakeSpinEdit("SpinEdit7");
  SpinEdit8 = MakeSpinEdit("SpinEdit8");
  SpinEdit9 = MakeSpinEdit("SpinEdit9");
  // Each arrow step moves the position by kClickUnits.
  for (QSpinBox* position : {SpinEdit7, SpinEdit4, SpinEdit8}) {
    position->setSingleStep(kClickUnits);
    SetHint(position, "Position in level units (1024 to a sector, 256 to a click)");
  }
  IntensityEdit1 = WordEdit("IntensityEdit1");
  IntensityEdit2 = WordEdit("IntensityEdit2");
  AngleEdit = Named(new QDoubleSpinBox, "AngleEdit",
                    "Angle in degrees (the file keeps 65536 steps to a turn)");
  // Wraps, so stepping 45 degrees past 360 comes back around toward 0.
  AngleEdit->setRange(0, 360);
  AngleEdit->setDecimals(4);
  AngleEdit->setWrapping(true);
  AngleEdit->setSingleStep(45);
  Button2 = MakeButton("Button2", "Change ID");
  Button3 = MakeButton("Button3", "Change OCB");
  Button4 = MakeButton("Button4", "Rotate");
  Button11 = MakeButton("Button11", "Change -X-");
  Button5 = MakeButton("Button5", "Change -Y-");
  Button12 = MakeButton("Button12", "Change -Z-");
  Button13 = MakeButton("Button13", "Change -R-");
  Button6 = MakeButton("Button6", "Duplicate");
  ButtonAngle = MakeButton("ButtonAngle", "Change Angle");
  ButtonIntensity1 = MakeButton("ButtonIntensity1", "Change Intensity");
  ButtonIntensity2 = MakeButton("ButtonIntensity2", "Change Intensity 2");
  // Named is applied again to add a hint, which MakeButton does not take.
  ButtonDelete = Named(MakeButton("ButtonDelete", "Delete"), "ButtonDelete",
                       "Delete the item; triggers naming later items are renumbered");
  const char* flagCaptions[] = {"1", "2", "3", "4", "5", "C", "I", "O"};
  auto* flagLayout = new QHBoxLayout;
  for (size_t i = 0; i < flagButtons.size(); ++i) {
    auto* b = MakeSpeedButton(("FlagButton" + std::to_string(i + 1)).c_str(), flagCaptions[i]);
    b->setCheckable(true);
    flagButtons[i] = b;
    flagLayout->addWidget(b);
    // Captures the button index, which FlagButtonClick uses to choose between a mask bit and a
    // flag.
    connect(b, &QToolButton::clicked, this, [this, i] { FlagButtonClick(int(i)); });
  }
  // Buttons 0 to 4 are activation mask bits 1 to 5. Buttons 5 to 7 are item flags.
  for (int i = 0; i < 5; ++i) SetHint(flagButtons[i], QString("Activation mask bit %1").arg(i + 1));
  SetHint(flagButtons[5], "Clear Body");
  SetHint(flagButtons[6], "Invisible");
  SetHint(flagButtons[7], "One Shot");

  // Items in Level: the filter, the list, the labels and the trigger searches.
  auto* filter = new QHBoxLayout;
  filter->addWidget(ItemFilter, 1);
  filter->addWidget(ThisRoomOnly);
  auto* list = new QVBoxLayout;
  list->addLayout(filter);
  list->addWidget(ListBox2, 1);
  auto* labels = new QVBoxLayout;
  for (QWidget* w : {Label1, Label2, Label3, Label4}) labels->addWidget(w);
  labels->addWidget(SpeedButton2);
  labels->addWidget(SpeedButton3);
  labels->addStretch();
  auto* itemsBox = new QHBoxLayout;
  itemsBox->addLayout(list, 1);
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
  // Places a field and its button side by side in the edit grid.
  auto row = [edits](int r, int column, QWidget* a, QWidget* b) {
    edits->addWidget(a, r, column);
    edits->addWidget(b, r, column + 1);
  };
  row(0, 0, SpinEdit1, Button2);
  row(1, 0, SpinEdit7, Button11);
  row(2, 0, SpinEdit4, Button5);
  row(3, 0, SpinEdit8, Button12);
  row(4, 0, Button4, Button6);
  row(0, 2, SpinEdit9, Button13);
  row(1, 2, SpinEdit2, Button3);
  row(2, 2, AngleEdit, ButtonAngle);
  row(3, 2, IntensityEdit1, ButtonIntensity1);
  row(4, 2, IntensityEdit2, ButtonIntensity2);
  edits->addWidget(ButtonDelete, 5, 3);
  edits->setRowStretch(6, 1);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Box("Items in Level", itemsBox), 3);
  layout->addLayout(find, 2);
  layout->addLayout(edits, 3);

  connect(ListBox2, &QListWidget::currentRowChanged, this, &ItemsPage::ListBox2Click);
  connect(ListBox2, &QListWidget::itemDoubleClicked, this, &ItemsPage::ListBox2DblClick);
  connect(ItemFilter, &QLineEdit::textChanged, this, &ItemsPage::ApplyFilter);
  connect(ThisRoomOnly, &QCheckBox::toggled, this, &ItemsPage::ApplyFilter);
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
  connect(ButtonAngle, &QPushButton::clicked, this, &ItemsPage::ButtonAngleClick);
  connect(ButtonIntensity1, &QPushButton::clicked, this, &ItemsPage::ButtonIntensity1Click);
  connect(ButtonIntensity2, &QPushButton::clicked, this, &ItemsPage::ButtonIntensity2Click);
  connect(ButtonDelete, &QPushButton::clicked, this, &ItemsPage::ButtonDeleteClick);
  // Starts with empty, disabled fields, as if no item were selected.
  ShowItem(-1);
}

void ItemsPage::FillLists(const Session& s) {
  // Keeps the clear and refill from running ListBox2Click and ComboBox1Change.
  QSignalBlocker blockList(ListBox2);
  QSignalBlocker blockCombo(ComboBox1);
  ComboBox1->clear();
  for (const std::string& name : s.moveableList) ComboBox1->addItem(QString::fromStdString(name));
  ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
  ListBox2->clear();
  QStringList entries;
  // All rows are added in one call, which matters for long item lists.
  entries.reserve(static_cast<qsizetype>(s.itemList.size()));
  for (const std::string& entry : s.itemList) entries << QString::fromStdString(entry);
  ListBox2->addItems(entries);
  ApplyFilter();
}

void ItemsPage::ApplyFilter() {
  const Session& s = form.session();
  const std::string filter = ItemFilter->text().toStdString();
  // Example: "This room only" with no selected room (-1) filters to room 0, because of
  // std::max(-1, 0).
  const int room = ThisRoomOnly->isChecked() ? std::max(s.selectedRoom, 0) : -1;
  // An all-blank filter with no room shows every row without calling ItemMatchesFilter.
  const bool all = filter.find_first_not_of(' ') == std::string::npos && room < 0;
  for (int i = 0; i < ListBox2->count(); ++i)
    ListBox2->item(i)->setHidden(!all && !ItemMatchesFilter(s, i, filter, room));
}

void ItemsPage::SelectRow(int row) {
  // Moves the selection without emitting currentRowChanged, so ListBox2Click and RebuildView do
  // not run.
  QSignalBlocker block(ListBox2);
  ListBox2->setCurrentRow(row);
  if (row >= 0 && row < ListBox2->count()) ListBox2->scrollToItem(ListBox2->item(row));
}

// Sets three levels of enabling. Some controls need only a selection, some only a placed item
// rather than an AI object, and OCB and intensity need the field to exist in this level's format.
void ItemsPage::EnableEdits(const Session& s, int i, bool valid) {
  const QString none = valid ? QString() : QString(kNoSelection);
  for (QWidget* w : std::initializer_list<QWidget*>{SpinEdit7, SpinEdit4, SpinEdit8, Button11,
                                                    Button5, Button12, AngleEdit, ButtonAngle,
                                                    ButtonDelete, SpeedButton2, SpeedButton3})
    EnableUnless(w, none);
  for (QToolButton* b : flagButtons) EnableUnless(b, none);
  // Rows from PlacedItemCount on are AI objects. Example: with 100 placed items, row 105 disables
  // Change ID with kNotForAiObjects.
  const bool ai = valid && i >= PlacedItemCount(s.level);
  const QString itemsOnly = !valid ? none : ai ? QString(kNotForAiObjects) : QString();
  for (QWidget* w : {static_cast<QWidget*>(SpinEdit1), static_cast<QWidget*>(Button2),
                     static_cast<QWidget*>(SpinEdit9), static_cast<QWidget*>(Button13),
                     static_cast<QWidget*>(Button4), static_cast<QWidget*>(Button6)})
    EnableUnless(w, itemsOnly);
  auto field = [&](ItemField f) {
    // ItemFieldMissing gives a reason string. An empty string enables the control.
    return valid ? QString::fromStdString(ItemFieldMissing(s.level, i, f)) : none;
  };
  EnableUnless(SpinEdit2, field(ItemField::kOcb));
  EnableUnless(Button3, field(ItemField::kOcb));
  EnableUnless(IntensityEdit1, field(ItemField::kIntensity1));
  EnableUnless(ButtonIntensity1, field(ItemField::kIntensity1));
  EnableUnless(IntensityEdit2, field(ItemField::kIntensity2));
  EnableUnless(ButtonIntensity2, field(ItemField::kIntensity2));
}

void ItemsPage::ShowItem(int i) {
  const Session& s = form.session();
  const ItemInfo info = s.IsOpen() ? ShowItemInfo(s.level, i) : ItemInfo{};
  const ItemValues v = info.valid ? ReadItem(s.level, i) : ItemValues{};
  EnableEdits(s, i, info.valid);
  if (!info.valid) {
    // Nothing of another level or entry stays in the fields.
    Label1->setText("Room:");
    Label2->setText("Obj.ID:");
    Label3->setText("OCB:");
    Label4->setText("Flag:");
    for (QSpinBox* spin : {SpinEdit1, SpinEdit2, SpinEdit4, SpinEdit7, SpinEdit8, SpinEdit9,
                           IntensityEdit1, IntensityEdit2}) {
      // setValue(0) followed by clear() leaves the field blank instead of showing a stale number.
      spin->setValue(0);
      spin->clear();
    }
    AngleEdit->setValue(0);
    AngleEdit->clear();
    for (QToolButton* b : flagButtons) b->setChecked(false);
    return;
  }
  Label2->setText(QString::fromStdString(info.label2));
  SpinEdit1->setValue(info.objectId);
  Label1->setText(QString::fromStdString(info.label1));
  Label3->setText(QString::fromStdString(info.label3));
  SpinEdit2->setValue(v.ocb);
  SpinEdit7->setValue(v.x);
  SpinEdit4->setValue(v.y);
  SpinEdit8->setValue(v.z);
  SpinEdit9->setValue(info.room);
  AngleEdit->setValue(AngleDegrees(v.angle));
  IntensityEdit1->setValue(v.intensity1);
  IntensityEdit2->setValue(v.intensity2);
  Label4->setText(QString::fromStdString(info.label4));
  // Bit b of the activation mask checks flag button b.
  for (int b = 0; b < 5; ++b) flagButtons[b]->setChecked(v.activationMask & (1 << b));
  flagButtons[5]->setChecked(v.flags & kItemClearBody);
  flagButtons[6]->setChecked(v.flags & kItemInvisible);
  flagButtons[7]->setChecked(v.flags & kItemOneShot);
}

void ItemsPage::ListBox2Click() {
  Session& s = form.session();
  const int i = ListBox2->currentRow();
  // Runs before the open check, so with no level the fields are cleared and disabled.
  ShowItem(i);
  if (!s.IsOpen()) return;
  const int slot = s.SelectItem(i);
  // A row outside the combined item count leaves no item selected.
  if (i < 0 || i >= CombinedItemCount(s.level)) s.selectedItem = -1;
  if (slot >= 0 && slot < ComboBox1->count()) {
    // Moves the combo without triggering an item search.
    QSignalBlocker block(ComboBox1);
    ComboBox1->setCurrentIndex(slot);
  }
  form.RebuildView();
}

void ItemsPage::ListBox2DblClick() {
  Session& s = form.session();
  int objectId = 0, room = 0;
  // CombinedItem fails for a bad row, and the room is then checked against the level's room count.
  if (!s.IsOpen() || !CombinedItem(s.level, ListBox2->currentRow(), objectId, room)) return;
  if (room >= 0 && room < s.level.numRooms) form.SelectRoom(room);
}

void ItemsPage::ShowFindResult(const SearchResult& result) {
  if (!result.found) {
    // A failed search with an empty message stays silent.
    if (!result.message.empty()) ShowMessage(result.message);
    return;
  }
  // The item, its room and the sector it stands on; the page shows the item.
  form.SelectItem(result.item);
  if (result.room >= 0) form.SelectRoom(result.room);
  int column = 0, row = 0;
  if (ItemSector(form.session().level, result.item, column, row)) form.ShowSector(column, row);
  form.PageControl1->setCurrentWidget(this);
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
  // Find starts the shared cursor at 1. The command search uses the same cursor, so a Find Next
  // counts on from whichever Find ran last.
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
  // Example: 65535 becomes uint16_t 65535, which becomes int16_t -1.
  form.ApplyChange(SetItemOcb(form.session(), ListBox2->currentRow(),
                              static_cast<int16_t>(static_cast<uint16_t>(SpinEdit2->value()))));
}
void ItemsPage::Button4Click() {
  form.ApplyChange(RotateItem(form.session(), ListBox2->currentRow()));
}
void ItemsPage::Button11Click() {
  form.ApplyChange(
      SetItemPosition(form.session(), ListBox2->currentRow(), Axis::kX, SpinEdit7->value()));
}
void ItemsPage::Button5Click() {
  form.ApplyChange(
      SetItemPosition(form.session(), ListBox2->currentRow(), Axis::kY, SpinEdit4->value()));
}
void ItemsPage::Button12Click() {
  form.ApplyChange(
      SetItemPosition(form.session(), ListBox2->currentRow(), Axis::kZ, SpinEdit8->value()));
}
void ItemsPage::Button13Click() {
  form.ApplyChange(ChangeItemRoom(form.session(), ListBox2->currentRow(), SpinEdit9->value()));
}
void ItemsPage::Button6Click() {
  form.ApplyChange(DuplicateItem(form.session(), ListBox2->currentRow()));
}
void ItemsPage::ButtonAngleClick() {
  form.ApplyChange(SetItemAngleDegrees(form.session(), ListBox2->currentRow(), AngleEdit->value()));
}
void ItemsPage::ButtonIntensity1Click() {
  // The value fits because IntensityEdit1 is limited to 0..65535.
  form.ApplyChange(SetItemIntensity(form.session(), ListBox2->currentRow(), 1,
                                    static_cast<uint16_t>(IntensityEdit1->value())));
}
void ItemsPage::ButtonIntensity2Click() {
  form.ApplyChange(SetItemIntensity(form.session(), ListBox2->currentRow(), 2,
                                    static_cast<uint16_t>(IntensityEdit2->value())));
}
void ItemsPage::ButtonDeleteClick() {
  form.ApplyChange(DeleteItem(form.session(), ListBox2->currentRow()));
}

void ItemsPage::FlagButtonClick(int button) {
  Session& s = form.session();
  const int i = ListBox2->currentRow();
  // The click has already flipped the button, so this is its new state.
  const bool on = flagButtons[button]->isChecked();
  Change c;
  if (button < 5) {
    uint8_t mask = 0;
    // The whole mask is rebuilt from the five buttons instead of toggling a single bit.
    for (int b = 0; b < 5; ++b) mask |= flagButtons[b]->isChecked() ? uint8_t(1 << b) : 0;
    c = SetActivationMask(s, i, mask);
  } else {
    const uint16_t bits[] = {kItemClearBody, kItemInvisible, kItemOneShot};
    c = SetItemFlag(s, i, bits[button - 5], on);
  }
  form.ApplyChange(c);
  // A change that was not applied is followed by ShowItem, which resets the buttons to the level's
  // values so the rejected toggle does not stay shown.
  if (!c.applied) ShowItem(i);  // the buttons show the level again
}

}  // namespace ruvik
