/*
 * Builds the Static Meshes page: a list of the selected room's statics beside spin boxes for id,
 * position, angle and two intensities, each with a button that applies its value. FillList refills
 * the list with its signal blocked and then empties the boxes through ShowStatic(-1). Picking a
 * row, by the user or through SelectRow, runs ListBox4Click, which shows that static's values and
 * asks the session to select it. Each button reads the list's current row at click time, builds an
 * edit from the session, the selected room and one box value, and hands it to form.ApplyChange.
 */
#include "app/static_meshes_page.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>

#include "app/main_window.h"
#include "inspector/edits.h"
#include "inspector/exact_edits.h"

namespace ruvik {

namespace {
// Passed to EnableUnless for every edit control whenever ReadStatic finds no valid static;
// ShowStatic passes an empty QString instead when it does.
const char kNoStatic[] = "Select a static mesh of the room first.";
}  // namespace

StaticMeshesPage::StaticMeshesPage(TForm1& f) : form(f) {
  ListBox4 = MakeListBox("ListBox4");
  SpinEdit5 = MakeSpinEdit("SpinEdit5");
  SpinEdit6 = MakeSpinEdit("SpinEdit6");
  SpinEdit10 = MakeSpinEdit("SpinEdit10");
  SpinEdit11 = MakeSpinEdit("SpinEdit11");
  // The three position boxes step by kClickUnits per arrow press, the unit the hint calls a click,
  // so one press moves the static by one click.
  for (QSpinBox* position : {SpinEdit10, SpinEdit6, SpinEdit11}) {
    position->setSingleStep(kClickUnits);
    SetHint(position, "Position in level units (1024 to a sector, 256 to a click)");
  }
  StaticIntensityEdit1 = MakeSpinEdit("StaticIntensityEdit1");
  StaticIntensityEdit2 = MakeSpinEdit("StaticIntensityEdit2");
  // Intensities are 16-bit words; this range matches the uint16_t casts in the intensity handlers,
  // so the casts never cut off a value.
  for (QSpinBox* word : {StaticIntensityEdit1, StaticIntensityEdit2}) word->setRange(0, 0xFFFF);
  // The file keeps 65536 steps to a turn, so one step is 360/65536 ≈ 0.0055 degrees; four decimals
  // still tell each step apart. Wrapping lets stepping past 360 come back around to 0.
  StaticAngleEdit = Named(new QDoubleSpinBox, "StaticAngleEdit",
                          "Angle in degrees (the file keeps 65536 steps to a turn)");
  StaticAngleEdit->setRange(0, 360);
  StaticAngleEdit->setDecimals(4);
  StaticAngleEdit->setWrapping(true);
  StaticAngleEdit->setSingleStep(45);
  Button7 = MakeButton("Button7", "Change ID");
  Button15 = MakeButton("Button15", "Change -X-");
  Button8 = MakeButton("Button8", "Change -Y-");
  Button14 = MakeButton("Button14", "Change -Z-");
  Button9 = MakeButton("Button9", "Rotate");
  Button10 = MakeButton("Button10", "Duplicate");
  StaticAngleButton = MakeButton("StaticAngleButton", "Change Angle");
  StaticIntensityButton1 = MakeButton("StaticIntensityButton1", "Change Intensity");
  StaticIntensityButton2 = MakeButton("StaticIntensityButton2", "Change Intensity 2");

  // No trigger names a static mesh: the page has no trigger search.
  auto* listBox = new QHBoxLayout;
  listBox->addWidget(ListBox4, 1);
  auto* box = new QGroupBox("Static Meshes in Room");
  box->setLayout(listBox);
  auto* edits = new QGridLayout;
  // Puts a box and its button side by side at column and column + 1, so the grid holds two pairs
  // of columns: 0–1 for id and position, 2–3 for angle and intensities.
  auto row = [edits](int r, int column, QWidget* a, QWidget* b) {
    edits->addWidget(a, r, column);
    edits->addWidget(b, r, column + 1);
  };
  row(0, 0, SpinEdit5, Button7);
  // Rows run X, Y, Z from top to bottom, although the boxes are SpinEdit10, SpinEdit6 and
  // SpinEdit11.
  row(1, 0, SpinEdit10, Button15);
  row(2, 0, SpinEdit6, Button8);
  row(3, 0, SpinEdit11, Button14);
  row(4, 0, Button9, Button10);
  row(0, 2, StaticAngleEdit, StaticAngleButton);
  row(1, 2, StaticIntensityEdit1, StaticIntensityButton1);
  row(2, 2, StaticIntensityEdit2, StaticIntensityButton2);
  // An empty stretching row 5 keeps the five used rows packed at the top.
  edits->setRowStretch(5, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(box, 1);
  layout->addLayout(edits);
  layout->addStretch();

  connect(ListBox4, &QListWidget::currentRowChanged, this, &StaticMeshesPage::ListBox4Click);
  connect(Button7, &QPushButton::clicked, this, &StaticMeshesPage::Button7Click);
  connect(Button8, &QPushButton::clicked, this, &StaticMeshesPage::Button8Click);
  connect(Button9, &QPushButton::clicked, this, &StaticMeshesPage::Button9Click);
  connect(Button10, &QPushButton::clicked, this, &StaticMeshesPage::Button10Click);
  connect(Button14, &QPushButton::clicked, this, &StaticMeshesPage::Button14Click);
  connect(Button15, &QPushButton::clicked, this, &StaticMeshesPage::Button15Click);
  connect(StaticAngleButton, &QPushButton::clicked, this,
          &StaticMeshesPage::StaticAngleButtonClick);
  connect(StaticIntensityButton1, &QPushButton::clicked, this,
          &StaticMeshesPage::StaticIntensityButton1Click);
  connect(StaticIntensityButton2, &QPushButton::clicked, this,
          &StaticMeshesPage::StaticIntensityButton2Click);
  // Starts with empty boxes and disabled edits until a room's statics are listed.
  ShowStatic(-1);
}

// Blocking the signal keeps clear() and addItem() from running ListBox4Click, which would select a
// static and rebuild the view mid-fill. Labels count from 1: numStatics 3 gives rows 0–2 labelled
// #1–#3; zero or less leaves the list empty.
void StaticMeshesPage::FillList(int numStatics) {
  {
    QSignalBlocker block(ListBox4);
    ListBox4->clear();
    for (int k = 1; k <= numStatics; ++k) ListBox4->addItem(QString("Static Mesh#%1").arg(k));
  }
  ShowStatic(-1);
}

// The signal is blocked and the handler is called directly, so it runs exactly once, even when row
// is already current and currentRowChanged would not fire.
void StaticMeshesPage::SelectRow(int row) {
  {
    QSignalBlocker block(ListBox4);
    ListBox4->setCurrentRow(row);
  }
  ListBox4Click();
}

// Reads only when a level is open and a room is selected; otherwise a default-constructed
// StaticValues goes to the validity check.
void StaticMeshesPage::ShowStatic(int k) {
  const Session& s = form.session();
  const StaticValues v =
      s.IsOpen() && s.selectedRoom >= 0 ? ReadStatic(s.level, s.selectedRoom, k) : StaticValues{};
  const QString none = v.valid ? QString() : QString(kNoStatic);
  for (QWidget* w : std::initializer_list<QWidget*>{SpinEdit5, SpinEdit6, SpinEdit10, SpinEdit11,
                                                    StaticIntensityEdit1, StaticAngleEdit, Button7,
                                                    Button8, Button9, Button10, Button14, Button15,
                                                    StaticAngleButton, StaticIntensityButton1})
    EnableUnless(w, none);
  // For a valid static, the second intensity's controls get StaticFieldMissing's text, so they can
  // be disabled for a level without that field while the other edits stay enabled.
  const QString second =
      v.valid ? QString::fromStdString(StaticFieldMissing(s.level, StaticField::kIntensity2))
              : none;
  EnableUnless(StaticIntensityEdit2, second);
  EnableUnless(StaticIntensityButton2, second);
  // setValue(0) resets the held value and clear() then blanks the shown text, so no earlier
  // static's numbers stay in sight.
  if (!v.valid) {
    for (QSpinBox* spin : {SpinEdit5, SpinEdit6, SpinEdit10, SpinEdit11, StaticIntensityEdit1,
                           StaticIntensityEdit2}) {
      spin->setValue(0);
      spin->clear();
    }
    StaticAngleEdit->setValue(0);
    StaticAngleEdit->clear();
    return;
  }
  SpinEdit5->setValue(v.objectId);
  SpinEdit6->setValue(v.y);
  SpinEdit10->setValue(v.x);
  SpinEdit11->setValue(v.z);
  // The file's angle is converted to degrees for display; StaticAngleButtonClick sends degrees
  // back through SetStaticAngleDegrees.
  StaticAngleEdit->setValue(AngleDegrees(v.angle));
  StaticIntensityEdit1->setValue(v.intensity1);
  StaticIntensityEdit2->setValue(v.intensity2);
}

// Values are shown before selecting; if the session's SelectStatic returns false, the 3D view is
// not rebuilt. info receives SelectStatic's output but nothing here reads it.
void StaticMeshesPage::ListBox4Click() {
  StaticInfo info;
  const int k = ListBox4->currentRow();
  ShowStatic(k);
  if (!form.session().SelectStatic(k, info)) return;
  form.RebuildView();
}

// Static edits act on the selected static of the selected room.
void StaticMeshesPage::Button7Click() {
  // Every handler below takes the row current at click time; ShowStatic disables these buttons
  // when that row names no valid static.
  Session& s = form.session();
  form.ApplyChange(ChangeStaticId(s, s.selectedRoom, ListBox4->currentRow(), SpinEdit5->value()));
}
void StaticMeshesPage::Button15Click() {
  Session& s = form.session();
  form.ApplyChange(
      SetStaticPosition(s, s.selectedRoom, ListBox4->currentRow(), Axis::kX, SpinEdit10->value()));
}
void StaticMeshesPage::Button8Click() {
  Session& s = form.session();
  form.ApplyChange(
      SetStaticPosition(s, s.selectedRoom, ListBox4->currentRow(), Axis::kY, SpinEdit6->value()));
}
void StaticMeshesPage::Button14Click() {
  Session& s = form.session();
  form.ApplyChange(
      SetStaticPosition(s, s.selectedRoom, ListBox4->currentRow(), Axis::kZ, SpinEdit11->value()));
}
// Rotate and Duplicate take no box value, only the room and row.
void StaticMeshesPage::Button9Click() {
  Session& s = form.session();
  form.ApplyChange(RotateStatic(s, s.selectedRoom, ListBox4->currentRow()));
}
void StaticMeshesPage::Button10Click() {
  Session& s = form.session();
  form.ApplyChange(DuplicateStatic(s, s.selectedRoom, ListBox4->currentRow()));
}
void StaticMeshesPage::StaticAngleButtonClick() {
  Session& s = form.session();
  form.ApplyChange(
      SetStaticAngleDegrees(s, s.selectedRoom, ListBox4->currentRow(), StaticAngleEdit->value()));
}
void StaticMeshesPage::StaticIntensityButton1Click() {
  Session& s = form.session();
  // The cast cannot truncate, since the box range is 0..0xFFFF.
  form.ApplyChange(SetStaticIntensity(s, s.selectedRoom, ListBox4->currentRow(), 1,
                                      static_cast<uint16_t>(StaticIntensityEdit1->value())));
}
void StaticMeshesPage::StaticIntensityButton2Click() {
  Session& s = form.session();
  form.ApplyChange(SetStaticIntensity(s, s.selectedRoom, ListBox4->currentRow(), 2,
                                      static_cast<uint16_t>(StaticIntensityEdit2->value())));
}

}  // namespace ruvik
