// The window wires the inspector: open, lists, texts, searches, view
// toggles, save, prompts and drops, on fixture levels of every generation
// and on the real levels when they are present.
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusTipEvent>
#include <QTabWidget>

#include "app/dialogs.h"
#include "app/sector_map_box.h"
#include "app/window_logic.h"
#include "inspector/navigator.h"
#include "inspector/texts.h"
#include "render/gl_panel.h"
#include "tests/app/window_fixture.h"

using namespace ruvik;
using namespace windowtest;

namespace {

// What the lists must show for the level the session holds.
void ExpectListsOf(Window& w, const std::string& path) {
  // Compares every list against what the session's level implies, so the caller must open the
  // level first; the path serves only as failure context and as the expected window title.
  const Session& s = w.session();
  const Ttrlevel& level = s.level;
  QStringList roomsExpected;
  // Each expected room entry comes from RoomListEntry, the same builder the window uses, so the
  // list must match it entry by entry and in room order.
  for (int n = 0; n < level.numRooms; ++n)
    roomsExpected << QString::fromStdString(RoomListEntry(s, n));
  EXPECT_EQ(Entries(w->rooms->ListBox1), roomsExpected) << path;
  // The item list holds the combined item count for the level, so its length is checked before the
  // per-row loop indexes into it.
  ASSERT_EQ(w->items->ListBox2->count(), CombinedItemCount(level)) << path;
  for (int i = 0; i < w->items->ListBox2->count(); ++i)
    ASSERT_TRUE(w->items->ListBox2->item(i)->text().endsWith(QString(".-%1").arg(i))) << path;
  // The moveable combo has one entry per moveable, capped by both the header count and the loaded
  // vector, so a header count larger than what was read still matches.
  EXPECT_EQ(w->items->ComboBox1->count(),
            std::min<int>(level.numMoveables, int(level.moveables.size())));
  // Room checks run only with at least one room; an open selects room 0 and fills its memo and its
  // statics list.
  if (level.numRooms > 0) {
    EXPECT_EQ(w->rooms->ListBox1->currentRow(), 0);
    EXPECT_EQ(MemoLines(w->rooms->Memo1), Lines(ShowRoomInfo(level.rooms[0])));
    EXPECT_EQ(w->statics->ListBox4->count(), level.rooms[0].numStatics);
  }
  if (w->items->ListBox2->count() > 0) {
    EXPECT_EQ(w->items->ListBox2->currentRow(), 0);
  }
  // An open resets the find cursor to 1, so a test that moves the cursor and then reopens still
  // passes here.
  EXPECT_EQ(s.findCursor, 1);
  // The "[*]" placeholder is where Qt shows the modified mark; right after an open the mark is off
  // and the progress gauge is back at zero.
  EXPECT_EQ(w->windowTitle(), QString::fromStdString(path) + "[*]");
  EXPECT_FALSE(w->isWindowModified());
  EXPECT_EQ(w->Gauge1->value(), 0);
}

// Fixture codes 1 through 7 come first; real levels are appended only when RealLevels finds some,
// so the result always holds at least seven paths.
std::vector<std::string> AllLevels(FixtureLevels& fixtures) {
  std::vector<std::string> paths;
  for (int code = 1; code <= 7; ++code) paths.push_back(fixtures.Path(code));
  for (const std::string& real : RealLevels()) paths.push_back(real);
  return paths;
}

}  // namespace

TEST(Window, StartsWithItsPagesControlsAndEmptyLists) {
  Window w;
  EXPECT_TRUE(w.messages.texts.empty());
  QStringList tabs;
  // Only visible tabs are collected, so a page that exists but is hidden, such as the experiments
  // page, is left out of the expected list.
  for (int i = 0; i < w->PageControl1->count(); ++i)
    if (w->PageControl1->isTabVisible(i)) tabs << w->PageControl1->tabText(i);
  EXPECT_EQ(tabs, QStringList({"Rooms", "Items", "Floor Data", "Static Meshes"}));
  EXPECT_EQ(w->PageControl1->currentIndex(), 0);
  // Every control of the form is there under its form name.
  for (const char* name :
       {"ListBox1",      "ListBox2",     "ListBox3",     "ListBox4",     "Memo1",
        "Memo2",         "Memo3",        "Memo4",        "ComboBox1",    "ComboBox2",
        "ComboBox3",     "SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4",
        "SpeedButton5",  "SpeedButton6", "Button1",      "Button2",      "Button3",
        "Button4",       "Button5",      "Button6",      "Button7",      "Button8",
        "Button9",       "Button10",     "Button11",     "Button12",     "Button13",
        "Button14",      "Button15",     "SpinEdit1",    "SpinEdit2",    "SpinEdit3",
        "SpinEdit4",     "SpinEdit5",    "SpinEdit6",    "SpinEdit7",    "SpinEdit8",
        "SpinEdit9",     "SpinEdit10",   "SpinEdit11",   "CheckBox1",    "CheckBox11",
        "CheckBox12",    "CheckBox13",   "CheckBox14",   "RadioButton9", "RadioButton10",
        "RadioButton11", "Gauge1",       "Panel1",       "GroupBox3",    "Image1",
        "PageControl1",  "Label1",       "Label2",       "Label3",       "Label4"}) {
    // findChild searches the whole widget tree, so a control passes wherever it sits, as long as
    // it keeps its form name.
    EXPECT_NE(w->findChild<QWidget*>(name), nullptr) << name;
  }
  EXPECT_TRUE(w->rooms->CheckBox1->isChecked());
  EXPECT_TRUE(w->rooms->RadioButton9->isChecked());
  // Both combos are filled at construction with fixed lists of 14 and 16 entries; entry 13's text
  // is compared exactly as spelled.
  EXPECT_EQ(w->items->ComboBox2->count(), 14);
  EXPECT_EQ(w->items->ComboBox3->count(), 16);
  EXPECT_EQ(w->items->ComboBox2->itemText(13), "MOKEY SWING");
  // The sector map box starts hidden and appears only when the "Hide Rooms Gridbox" action is
  // checked.
  EXPECT_FALSE(w->GroupBox3->isVisible());
  // The trigger search buttons can be seen and clicked.
  w->PageControl1->setCurrentIndex(1);
  // The items page is made current first, because Qt reports widgets on a hidden tab as not
  // visible.
  EXPECT_TRUE(w->items->SpeedButton2->isVisible());
  EXPECT_TRUE(w->items->SpeedButton3->isVisible());
  // No trigger names a static mesh: its page has no trigger search.
  EXPECT_EQ(w->findChild<QWidget*>("SpeedButton7"), nullptr);
  EXPECT_EQ(w->findChild<QWidget*>("SpeedButton8"), nullptr);
  // Nothing open: the handlers do nothing.
  w->items->SpeedButton4Click();
  w->items->SpeedButton1Click();
  w->ListBox1Click();
  EXPECT_TRUE(w.messages.texts.empty());
  EXPECT_EQ(w->rooms->ListBox1->count(), 0);
}

TEST(Window, OpensEveryGenerationWithItsListsAndTexts) {
  FixtureLevels fixtures;
  Window w;
  // One window is reused for every level, so each open must fully replace the previous lists
  // rather than add to them.
  for (const std::string& path : AllLevels(fixtures)) {
    ASSERT_TRUE(w->OpenLevel(QString::fromStdString(path))) << path;
    ExpectListsOf(w, path);
  }
  // Any text raised by the opens, including warnings, fails the test.
  EXPECT_TRUE(w.messages.texts.empty());
}

TEST(Window, OpenFromTheMenuAsksForAFileAndACancelledDialogChangesNothing) {
  FixtureLevels fixtures;
  Window w;
  // With openName empty the fake dialog returns no file, and the menu action must leave the room
  // list empty.
  w.dialogs->openName = "";
  w->Action("Open1")->trigger();
  EXPECT_EQ(w->rooms->ListBox1->count(), 0);
  w.dialogs->openName = QString::fromStdString(fixtures.Path(3));
  // The tool bar action goes through the same open path as the menu action; a successful open puts
  // the file at the head of the recent list.
  w->ToolAction("Open1")->trigger();
  ExpectListsOf(w, fixtures.Path(3));
  EXPECT_EQ(w->RecentFiles().first(), QString::fromStdString(fixtures.Path(3)));
}

TEST(Window, AFailedOpenNamesTheFileAndKeepsTheOpenLevel) {
  FixtureLevels fixtures;
  Window w;
  const std::string good = fixtures.Path(6);
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(good)));
  w->SelectRoom(1);
  w->SelectItem(1);
  // The lists, both selections and the memo are captured first, so each failed open below can be
  // shown to leave them untouched.
  const QStringList rooms = Entries(w->rooms->ListBox1), items = Entries(w->items->ListBox2);
  const QString memo = w->rooms->Memo1->toPlainText();

  const std::string garbage = fixtures.dir.path + "/garbage.tr4";
  // The four bad inputs are a missing file, 64 bytes of one repeated value, an empty file and a
  // directory with a level extension.
  WriteFile(garbage, Bytes(64, 0x5A));
  const std::string empty = fixtures.dir.path + "/empty.tr2";
  WriteFile(empty, Bytes());
  const std::string folder = fixtures.dir.path + "/folder.tr4";
  std::filesystem::create_directory(folder);
  for (const std::string& bad : {fixtures.dir.path + "/missing.tr4", garbage, empty, folder}) {
    // Messages are cleared before each attempt so the count below counts only this failure.
    w.messages.texts.clear();
    EXPECT_FALSE(w->OpenLevel(QString::fromStdString(bad))) << bad;
    // Each failure raises exactly one message, and that message contains the full path of the file
    // that failed.
    ASSERT_EQ(w.messages.texts.size(), 1u) << bad;
    EXPECT_NE(w.messages.texts[0].find(bad), std::string::npos) << w.messages.texts[0];
    EXPECT_EQ(Entries(w->rooms->ListBox1), rooms);
    EXPECT_EQ(Entries(w->items->ListBox2), items);
    EXPECT_EQ(w->rooms->ListBox1->currentRow(), 1);
    EXPECT_EQ(w->items->ListBox2->currentRow(), 1);
    EXPECT_EQ(w->rooms->Memo1->toPlainText(), memo);
    // The caption still names the good level, and the gauge is back at zero after the failed read.
    EXPECT_EQ(w->windowTitle(), QString::fromStdString(good) + "[*]");
    EXPECT_EQ(w->Gauge1->value(), 0);
  }
}

// A level cut short opens with what it holds, shows its damage report once,
// and every save asks first; a "no" writes nothing.
TEST(Window, ADamagedLevelOpensWithItsReportAndSavesOnlyWhenTheUserAgrees) {
  FixtureLevels fixtures;
  Window w;
  Bytes file = fixture::MakeLevel(kTR2);
  // Only the last 64 bytes are cut, so the rooms still load and the open succeeds with a report
  // instead of failing.
  file.resize(file.size() - 64);  // the rooms are there; a later section is cut
  const std::string damaged = fixtures.dir.path + "/cut.tr2";
  WriteFile(damaged, file);
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(damaged)));
  // The damage report goes through the dialogs object, not the message list, which must stay
  // empty.
  ASSERT_EQ(w.dialogs->reports.size(), 1);
  EXPECT_TRUE(w.dialogs->reports[0].startsWith("The level file is incomplete or damaged"))
      << w.dialogs->reports[0].toStdString();
  EXPECT_TRUE(w.messages.texts.empty());

  const std::string out = fixtures.dir.path + "/out.tr2";
  // writeDamaged is the fake answer to the save-anyway question; damagedAsked counts each time it
  // is asked, and a refusal leaves no output file.
  w.dialogs->writeDamaged = false;
  EXPECT_FALSE(w->SaveLevel(QString::fromStdString(out)));
  EXPECT_EQ(w.dialogs->damagedAsked, 1);
  EXPECT_FALSE(std::filesystem::exists(out));
  w.dialogs->writeDamaged = true;
  EXPECT_TRUE(w->SaveLevel(QString::fromStdString(out)));
  EXPECT_EQ(w.dialogs->damagedAsked, 2);
  EXPECT_TRUE(std::filesystem::exists(out));
  // Saving does not show the damage report again; only the open did.
  EXPECT_EQ(w.dialogs->reports.size(), 1);  // shown once, after Open only

  // An undamaged level asks nothing.
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(kTR2))));
  EXPECT_TRUE(w->SaveLevel(QString::fromStdString(out)));
  EXPECT_EQ(w.dialogs->damagedAsked, 2);
  EXPECT_EQ(w.dialogs->reports.size(), 1);
}

TEST(Window, ASecondOpenReplacesEveryListAndResetsTheSearch) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(6))));
  // A moved find cursor and a non-zero room selection must both be reset by the second open;
  // ExpectListsOf checks cursor 1 and row 0.
  w.session().findCursor = 5;
  w->SelectRoom(1);
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(1))));
  ExpectListsOf(w, fixtures.Path(1));
}

TEST(Window, RoomSelectionFillsTheRoomsPageAndClearsTheSector) {
  FixtureLevels fixtures;
  Window w;
  // The level list is built in a lambda that runs at once, so it can stay const while real levels
  // are appended.
  const std::vector<std::string> levels = [&] {
    std::vector<std::string> l = {fixtures.Path(7)};
    for (const auto& r : RealLevels()) l.push_back(r);
    return l;
  }();
  for (const std::string& path : levels) {
    ASSERT_TRUE(w->OpenLevel(QString::fromStdString(path)));
    Session& s = w.session();
    const int last = s.level.numRooms - 1;
    // A sector is set first to show that a room change discards it; both coordinates become -1.
    s.selectedColumn = s.selectedRow = 2;
    // setCurrentRow emits the same row-change signal a click does, so this drives the window's
    // handler instead of calling SelectRoom.
    w->rooms->ListBox1->setCurrentRow(last);  // as a click does
    EXPECT_EQ(s.selectedRoom, last);
    EXPECT_EQ(s.selectedColumn, -1);
    EXPECT_EQ(s.selectedRow, -1);
    const troom& room = s.level.rooms[last];
    EXPECT_EQ(MemoLines(w->rooms->Memo1), Lines(ShowRoomInfo(room))) << path;
    EXPECT_EQ(w->statics->ListBox4->count(), room.numStatics);
    if (room.numStatics > 0) {
      EXPECT_EQ(w->statics->ListBox4->item(0)->text(), "Static Mesh#1");
    }
    // Each flag box mirrors one bit of room.flags: 0x01, 0x08, 0x20 and 0x80 for boxes 11 to 14.
    EXPECT_EQ(w->rooms->CheckBox11->isChecked(), (room.flags & 0x01) != 0);
    EXPECT_EQ(w->rooms->CheckBox12->isChecked(), (room.flags & 0x08) != 0);
    EXPECT_EQ(w->rooms->CheckBox13->isChecked(), (room.flags & 0x20) != 0);
    EXPECT_EQ(w->rooms->CheckBox14->isChecked(), (room.flags & 0x80) != 0);
  }
}

TEST(Window, RoomFlagBoxesAndWeatherButtonsFollowTheModel) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(7))));
  Session& s = w.session();
  // 0x29 is 0x20 | 0x08 | 0x01, so boxes 11, 12 and 13 are checked and box 14 is not.
  s.level.rooms[1].flags = 0x29;
  // With header word 2 at 2 and word 3 at 0, selecting the room must check RadioButton11.
  s.level.trcHeader[2] = 2;
  s.level.trcHeader[3] = 0;
  w->SelectRoom(1);
  EXPECT_TRUE(w->rooms->CheckBox11->isChecked());
  EXPECT_TRUE(w->rooms->CheckBox12->isChecked());
  EXPECT_TRUE(w->rooms->CheckBox13->isChecked());
  EXPECT_FALSE(w->rooms->CheckBox14->isChecked());
  EXPECT_TRUE(w->rooms->RadioButton11->isChecked());
  // Weather word 3 leaves the buttons as they were.
  s.level.trcHeader[2] = 3;
  // A weather value of 3 matches no button, so RadioButton11 keeps its check from the previous
  // room.
  w->SelectRoom(0);
  EXPECT_TRUE(w->rooms->RadioButton11->isChecked());
  EXPECT_EQ(s.level.rooms[1].flags, 0x29);  // showing writes nothing
}

TEST(Window, ItemSelectionFillsLabelsSpinEditsAndFlagButtons) {
  FixtureLevels fixtures;
  Window w;
  for (const std::string& path : AllLevels(fixtures)) {
    ASSERT_TRUE(w->OpenLevel(QString::fromStdString(path)));
    Session& s = w.session();
    const int last = w->items->ListBox2->count() - 1;
    // Levels with no items are skipped; otherwise the last row is used so the far end of the
    // combined list is covered.
    if (last < 0) continue;
    w->items->ListBox2->setCurrentRow(last);
    // ShowItemInfo is the text builder the page uses, so the labels and spin boxes must match it
    // exactly.
    const ItemInfo info = ShowItemInfo(s.level, last);
    EXPECT_EQ(w->items->Label1->text().toStdString(), info.label1) << path;
    EXPECT_EQ(w->items->Label2->text().toStdString(), info.label2);
    EXPECT_EQ(w->items->Label3->text().toStdString(), info.label3);
    EXPECT_EQ(w->items->Label4->text().toStdString(), info.label4);
    EXPECT_EQ(w->items->SpinEdit1->value(), info.objectId);
    EXPECT_EQ(w->items->SpinEdit2->value(), info.ocb);
    // Positions in level units, the angle in degrees.
    const ItemValues v = ReadItem(s.level, last);
    EXPECT_EQ(w->items->SpinEdit7->value(), v.x);
    // The X, Y and Z positions sit in SpinEdit7, SpinEdit4 and SpinEdit8, so the widget numbers do
    // not follow axis order.
    EXPECT_EQ(w->items->SpinEdit4->value(), v.y);
    EXPECT_EQ(w->items->SpinEdit8->value(), v.z);
    // The stored angle is converted to degrees for the spin box, so a tolerance of 1e-4 degrees
    // absorbs the double rounding.
    EXPECT_NEAR(w->items->AngleEdit->value(), AngleDegrees(v.angle), 1e-4);
    // Flag button 7 shows the one-shot bit; buttons 0 to 6 follow info.buttons.
    EXPECT_EQ(w->items->flagButtons[7]->isChecked(), (v.flags & kItemOneShot) != 0);
    EXPECT_EQ(w->items->SpinEdit9->value(), info.room);
    for (size_t b = 0; b < 7; ++b)
      EXPECT_EQ(w->items->flagButtons[b]->isChecked(), info.buttons[b]) << b;
    EXPECT_EQ(s.selectedItem, last);
    int objectId = 0, room = 0;
    ASSERT_TRUE(CombinedItem(s.level, last, objectId, room));
    // The combo follows the item's moveable only when the object id is inside the catalog and has
    // a moveable slot; otherwise its index is not checked.
    if (objectId >= 0 && objectId < kCatalogSize && s.catalog[objectId].moveableSlot >= 0) {
      EXPECT_EQ(w->items->ComboBox1->currentIndex(), s.catalog[objectId].moveableSlot);
    }
    // A double click goes to the item's room.
    if (room >= 0 && room < s.level.numRooms) {
      w->items->ListBox2DblClick();
      EXPECT_EQ(w->rooms->ListBox1->currentRow(), room);
      EXPECT_EQ(s.selectedRoom, room);
    }
  }
}

TEST(Window, FindNextWalksAMoveablesItemsToTheEndAndSaysSo) {
  FixtureLevels fixtures;
  Window w;
  std::vector<std::string> levels = RealLevels();
  // The fixture is appended after the real levels, so at least one level runs when no real levels
  // exist.
  levels.push_back(fixtures.Path(3));
  for (const std::string& path : levels) {
    ASSERT_TRUE(w->OpenLevel(QString::fromStdString(path)));
    Session& s = w.session();
    // Levels with no moveables or no items have nothing to search and are skipped.
    if (w->items->ComboBox1->count() == 0 || s.itemList.empty()) continue;
    // The moveable of item 0.
    int objectId = 0, room = 0;
    ASSERT_TRUE(CombinedItem(s.level, 0, objectId, room));
    // Item 0 is used only if its object maps to a moveable slot, because the search walks items
    // that share the combo's moveable.
    if (objectId < 0 || objectId >= kCatalogSize || s.catalog[objectId].moveableSlot < 0) continue;
    w->SelectItem(0);
    ASSERT_EQ(w->items->ComboBox1->currentIndex(), s.catalog[objectId].moveableSlot);
    w.messages.texts.clear();
    int previous = 0;
    // Each click moves to the next item with the same moveable; the row must strictly rise, and
    // the 5000-click guard ends the loop if the end message never comes.
    for (int guard = 0; guard < 5000 && w.messages.texts.empty(); ++guard) {
      w->items->SpeedButton1Click();
      if (!w.messages.texts.empty()) break;
      const int now = w->items->ListBox2->currentRow();
      ASSERT_GT(now, previous) << path;  // no wrap-around
      previous = now;
      ASSERT_TRUE(CombinedItem(s.level, now, objectId, room));
      // Each found item also selects its room, when that room index is valid.
      if (room >= 0 && room < s.level.numRooms) {
        EXPECT_EQ(w->rooms->ListBox1->currentRow(), room);
      }
    }
    // When no later item matches, exactly one message ends the search and the row does not wrap
    // back to the start.
    ASSERT_EQ(w.messages.texts, std::vector<std::string>{"No more Items found"}) << path;
    // A new choice in the list starts again at the first item.
    w.messages.texts.clear();
    // A new combo choice resets the search to item 0 without raising any message.
    w->items->ComboBox1Change();
    EXPECT_TRUE(w.messages.texts.empty()) << path;
    EXPECT_EQ(w->items->ListBox2->currentRow(), 0) << path;
  }
}

TEST(Window, FindForCommandsShowsTheSectorAndTheEndMessage) {
  Window w;
  const std::vector<std::string> levels = RealLevels();
  // These searches need real levels; with none present the test is skipped, not failed.
  if (levels.empty()) GTEST_SKIP() << "no real levels";
  for (const std::string& path : levels) {
    ASSERT_TRUE(w->OpenLevel(QString::fromStdString(path)));
    Session& s = w.session();
    w->PageControl1->setCurrentIndex(1);
    w.messages.texts.clear();
    // SpeedButton5 then steps from the sector this search finds to the next one.
    w->items->SpeedButton4Click();  // "Find" with ANY, ANY
    int found = 0;
    for (int guard = 0; guard < 20000; ++guard) {
      // Each round either found a sector silently or raised a message; only the end text stops the
      // loop, and the guard bounds it at 20000 steps.
      const bool message = !w.messages.texts.empty();
      if (message && w.messages.texts.back() == "No more triggers found for this item.") break;
      if (!message) {
        ++found;
        // A found sector has a column of at least 1, and the room list, status panel and details
        // memo must all show it.
        ASSERT_GE(s.selectedColumn, 1) << path;
        EXPECT_EQ(w->rooms->ListBox1->currentRow(), s.selectedRoom);
        EXPECT_EQ(w->statusPanel1->text(),
                  QString("Column:%1 Row:%2").arg(s.selectedColumn).arg(s.selectedRow));
        EXPECT_EQ(MemoLines(w->floorDataPage->Memo2),
                  Lines(s.SectorFloorData(s.selectedColumn, s.selectedRow).details));
        // The search jumps to the sector's floor data, marked on the shown map.
        EXPECT_EQ(w->PageControl1->currentWidget(), w->floorDataPage);
        // The map box is tied to the checked grid action, so the search shows the map by checking
        // that action.
        EXPECT_TRUE(w->Action("HideRoomsGridbox1")->isChecked());
      }
      w.messages.texts.clear();
      w->items->SpeedButton5Click();
    }
    EXPECT_EQ(w.messages.texts.back(), "No more triggers found for this item.") << path;
    EXPECT_GT(found, 0) << path;
  }
}

TEST(Window, FindWhereAnItemIsTriggered) {
  Window w;
  const std::vector<std::string> levels = RealLevels();
  if (levels.empty()) GTEST_SKIP() << "no real levels";
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(levels[1])));
  Session& s = w.session();
  // The operand of the first ITEM command of any trigger.
  int target = -1;
  // Scans every floor-data function with code 4 and takes the operand of the first command with
  // code 0; target stops changing once it has been set.
  for (const auto& e : s.floorData.floorDataEntries)
    for (const auto& f : e.functions)
      if (f.code == 4)
        for (const auto& c : f.trigger.commands)
          if (c.code == 0 && target < 0) target = c.operand;
  ASSERT_GE(target, 0);
  w->SelectItem(target);
  w.messages.texts.clear();
  // The first search either moves to a sector silently or raises one message beginning "One
  // trigger found".
  w->items->SpeedButton2->click();
  ASSERT_TRUE(w.messages.texts.empty() || w.messages.texts[0].rfind("One trigger found", 0) == 0);
  if (w.messages.texts.empty()) {
    EXPECT_GE(s.selectedColumn, 1);
  }
  // SpeedButton3 steps on, clearing messages each round, until the end message appears; 1000
  // rounds bound the loop.
  for (int guard = 0; guard < 1000; ++guard) {
    w.messages.texts.clear();
    w->items->SpeedButton3->click();
    if (!w.messages.texts.empty() && w.messages.texts[0] == "No more triggers found for this item.")
      break;
  }
  EXPECT_EQ(w.messages.texts, std::vector<std::string>{"No more triggers found for this item."});
}

TEST(Window, StaticMeshSelectionFillsItsBoxes) {
  FixtureLevels fixtures;
  Window w;
  std::vector<std::string> levels = RealLevels();
  levels.push_back(fixtures.Path(1));
  for (const std::string& path : levels) {
    ASSERT_TRUE(w->OpenLevel(QString::fromStdString(path)));
    Session& s = w.session();
    for (int r = 0; r < s.level.numRooms; ++r) {
      // Only the first room with statics in each level is checked; the break leaves the room loop
      // after it.
      if (s.level.rooms[r].numStatics == 0) continue;
      w->SelectRoom(r);
      w->statics->ListBox4->setCurrentRow(0);
      const StaticValues v = ReadStatic(s.level, r, 0);
      ASSERT_TRUE(v.valid);
      EXPECT_EQ(w->statics->SpinEdit5->value(), v.objectId) << path;
      // SpinEdit6 holds Y and SpinEdit10 holds X, so here too the widget numbers do not follow
      // axis order.
      EXPECT_EQ(w->statics->SpinEdit6->value(), v.y);
      EXPECT_EQ(w->statics->SpinEdit10->value(), v.x);
      EXPECT_EQ(w->statics->SpinEdit11->value(), v.z);
      EXPECT_NEAR(w->statics->StaticAngleEdit->value(), AngleDegrees(v.angle), 1e-4);
      EXPECT_EQ(w->statics->StaticIntensityEdit1->value(), v.intensity1);
      // Selecting row 0 in the statics list also sets the session's selected static.
      EXPECT_EQ(s.selectedStatic, 0);
      break;
    }
  }
}

TEST(Window, ViewTogglesFlipTheMenuCheckAndTheToolBarButton) {
  Window w;
  for (const char* name : {"HideStaticMesh1", "HideItems1", "WireframeRoom1", "WireframeObjects1",
                           "HideRoomsGridbox1", "TexturedRoom1"}) {
    // Each toggle exists twice, as a menu action and as a tool bar action, and the two are kept in
    // step.
    QAction* menu = w->Action(name);
    QAction* tool = w->ToolAction(name);
    ASSERT_TRUE(menu && tool) << name;
    const bool start = menu->isChecked();
    // Triggering the menu flips both actions; triggering the tool action then returns both to the
    // starting state.
    menu->trigger();
    EXPECT_NE(menu->isChecked(), start) << name;
    EXPECT_EQ(tool->isChecked(), menu->isChecked()) << name;
    tool->trigger();
    EXPECT_EQ(menu->isChecked(), start) << name;
    EXPECT_EQ(tool->isChecked(), start) << name;
  }
  // The map box is shown exactly when "Hide Rooms Gridbox" is checked.
  QAction* grid = w->Action("HideRoomsGridbox1");
  // The grid action is forced on first, so the check does not depend on the state the loop left it
  // in.
  if (!grid->isChecked()) grid->trigger();
  EXPECT_TRUE(w->GroupBox3->isVisible());
  grid->trigger();
  EXPECT_FALSE(w->GroupBox3->isVisible());
  // F2 is the short-cut of "Hide Static Mesh".
  EXPECT_EQ(w->Action("HideStaticMesh1")->shortcut(), QKeySequence(Qt::Key_F2));
}

TEST(Window, BackgroundColoursReachTheView) {
  Window w;
  if (!w->HasView()) GTEST_SKIP() << "no OpenGL";
  struct Case {
    const char* action;
    uint32_t colour;
  } cases[] = {{"BackgroundcolorWhite1", 0xFFFFFF},
               {"BackgroundcolorBlack1", 0},
               {"BackgroundcolorBlue1", 0xFF0000}};
  for (const Case& c : cases) {
    w->Action(c.action)->trigger();
    // The chosen colour must reach the viewport's state and also the drawn frame.
    EXPECT_EQ(w->Viewport().backgroundColor, c.colour) << c.action;
    const QImage frame = w->View()->grabFramebuffer();
    // A pixel two in from the bottom-right corner is taken as background, and only the low 24 bits
    // are compared, so alpha is ignored.
    const QRgb p = frame.pixel(frame.width() - 2, frame.height() - 2);
    EXPECT_EQ(p & 0xFFFFFF, WindowColorToArgb(c.colour) & 0xFFFFFF) << c.action;
  }
}

TEST(Window, HintsGoToTheFirstStatusPanel) {
  Window w;
  // A status tip of the form "short|long" puts only the text after the bar on the first panel.
  QStatusTipEvent tip("Open|Open level to inspect");
  QApplication::sendEvent(w.form.get(), &tip);
  EXPECT_EQ(w->statusPanel0->text(), "Open level to inspect");
  // Controls carry their own status tips, which are checked as they stand.
  EXPECT_EQ(w->rooms->ListBox1->statusTip(), "Select the room you want to inspect");
  EXPECT_EQ(w->items->SpeedButton1->statusTip(), "Find where else this movable is placed");
}

TEST(Window, SaveAsAndSaveWriteTheLevelBackUnchanged) {
  FixtureLevels fixtures;
  Window w;
  TempDir out;
  std::vector<std::string> levels;
  // Only fixture codes 1 to 5 are used here; real levels of any version are added after them.
  for (int code = 1; code <= 5; ++code) levels.push_back(fixtures.Path(code));
  for (const std::string& real : RealLevels()) levels.push_back(real);
  for (const std::string& path : levels) {
    ASSERT_TRUE(w->OpenLevel(QString::fromStdString(path)));
    const Bytes original = ReadFile(path);
    Ttrlevel reference;
    // Load returns 0 on success; the reference level supplies the version code and the counts
    // checked after Save.
    ASSERT_EQ(reference.Load(path), 0);
    const int code = reference.LevelVersion;
    const std::string copy = out.path + "/copy-" + std::filesystem::path(path).filename().string();
    w.dialogs->saveName = QString::fromStdString(copy);
    w->Action("SaveAs1")->trigger();
    EXPECT_EQ(w->windowTitle(), QString::fromStdString(copy) + "[*]");
    // A byte-for-byte match is required only for version codes up to 5; later levels are checked
    // by reloading and comparing counts.
    if (code <= 5) {
      EXPECT_TRUE(ReadFile(copy) == original) << path;
    }
    // "Save" writes to the file the level now comes from.
    std::filesystem::remove(copy);
    w->Action("Save1")->trigger();
    ASSERT_TRUE(std::filesystem::exists(copy));
    Ttrlevel again;
    EXPECT_EQ(again.Load(copy), 0) << path;
    EXPECT_EQ(again.numRooms, reference.numRooms);
    EXPECT_EQ(again.numItems, reference.numItems);
  }
  EXPECT_TRUE(w.messages.texts.empty());
  // A cancelled Save As keeps the caption.
  const QString caption = w->windowTitle();
  // With saveName empty no file is chosen, and the caption must stay the same.
  w.dialogs->saveName = "";
  w->SaveAs1Click();
  EXPECT_EQ(w->windowTitle(), caption);
}

TEST(Window, AFailedSaveSaysSoAndKeepsTheLevelUnsaved) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(3))));
  // The rotate makes the level modified, so the failed save below can be shown to keep that state.
  w->items->Button4Click();  // "Rotate": an edit
  // Saving into a directory that does not exist must fail with one message naming the target.
  EXPECT_FALSE(w->SaveLevel(QString::fromStdString(fixtures.dir.path + "/no/such/dir/x.tr2")));
  ASSERT_EQ(w.messages.texts.size(), 1u);
  EXPECT_NE(w.messages.texts[0].find("no/such/dir/x.tr2"), std::string::npos);
  // A failed save leaves both the modified mark and the current file name unchanged.
  EXPECT_TRUE(w->isWindowModified());
  EXPECT_EQ(w->FileName(), QString::fromStdString(fixtures.Path(3)));
}

TEST(Window, UnsavedChangesAreAskedAboutOnOpenAndExit) {
  FixtureLevels fixtures;
  Window w;
  const QString first = QString::fromStdString(fixtures.Path(3));
  const QString second = QString::fromStdString(fixtures.Path(5));
  ASSERT_TRUE(w->OpenLevel(first));
  w->items->Button4Click();  // "Rotate": an edit
  EXPECT_TRUE(w->isWindowModified());

  // Cancel: nothing opens, nothing closes.
  w.dialogs->unsaved = UnsavedAnswer::Cancel;
  w.dialogs->openName = second;
  w->Open1Click();
  EXPECT_EQ(w.dialogs->unsavedAsked, 1);
  EXPECT_EQ(w->FileName(), first);
  w->Exit1Click();
  EXPECT_EQ(w.dialogs->unsavedAsked, 2);
  EXPECT_TRUE(w->isVisible());

  // Save: the level is written, then the other one opens.
  const uint8_t rotated = w.session().level.items2[0].angle[1];
  std::filesystem::remove(first.toStdString());
  w.dialogs->unsaved = UnsavedAnswer::Save;
  w->Open1Click();
  EXPECT_EQ(w.dialogs->unsavedAsked, 3);
  Ttrlevel saved;
  ASSERT_EQ(saved.Load(first.toStdString()), 0);
  EXPECT_EQ(int(saved.items2[0].angle[1]), rotated);
  EXPECT_EQ(w->FileName(), second);

  // Discard: the window closes without writing.
  w->items->Button4Click();  // "Rotate": an edit
  w.dialogs->unsaved = UnsavedAnswer::Discard;
  const auto stamp = std::filesystem::last_write_time(second.toStdString());
  w->Exit1Click();
  EXPECT_EQ(w.dialogs->unsavedAsked, 4);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(std::filesystem::last_write_time(second.toStdString()), stamp);

  // An unchanged level is not asked about.
  w->show();
  // With the modified flag cleared, Open goes ahead without asking, so the ask count stays at 4.
  w->setWindowModified(false);
  w->Open1Click();
  EXPECT_EQ(w.dialogs->unsavedAsked, 4);
}

TEST(Window, ADroppedLevelOpens) {
  FixtureLevels fixtures;
  Window w;
  const QString path = QString::fromStdString(fixtures.Path(4));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  // The drag-enter must be accepted, or Qt would not deliver the drop; the one local-file URL is
  // then opened like any other path.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.form.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.form.get(), &drop);
  ExpectListsOf(w, fixtures.Path(4));
}

TEST(Window, WithoutOpenGLTheWindowStillOpensListsSearchesAndSaves) {
  FixtureLevels fixtures;
  // Window(false) builds the window without a 3D view; the single startup message is checked as it
  // stands.
  Window w(false);
  EXPECT_EQ(w.messages.texts, std::vector<std::string>{"NO D3d 8.1 drivers installed!!"});
  EXPECT_FALSE(w->HasView());
  auto* label = w->findChild<QLabel*>("NoViewLabel");
  ASSERT_NE(label, nullptr);
  // A label naming the OpenGL version takes the view's place.
  EXPECT_TRUE(label->isVisible());
  EXPECT_TRUE(label->text().contains("OpenGL 3.3"));
  w.messages.texts.clear();
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(6))));
  ExpectListsOf(w, fixtures.Path(6));
  // View actions, centring and trigger search must all be harmless without a view, and the lists
  // and save must still work.
  w->Action("WireframeRoom1")->trigger();
  w->Action("BackgroundcolorWhite1")->trigger();
  w->rooms->Button1Click();
  w->items->SpeedButton4Click();
  TempDir out;
  EXPECT_TRUE(w->SaveLevel(QString::fromStdString(out.path + "/x.tr4")));
  Ttrlevel again;
  EXPECT_EQ(again.Load(out.path + "/x.tr4"), 0);
}

TEST(Window, AboutAndExportView) {
  FixtureLevels fixtures;
  Window w;
  w->Action("About1")->trigger();
  EXPECT_EQ(w.dialogs->aboutShown, 1);
  // The about title and credits are fixed strings; exactly one newline means two credit lines.
  EXPECT_STREQ(kAboutTitle, "RuvikInspect 1.1, Revision 0");
  EXPECT_EQ(QString(kAboutCredits).count('\n'), 1);  // two credit lines
  // The export part needs a view, so without one the test ends after the about checks.
  if (!w->HasView()) return;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(3))));
  TempDir out;
  w.dialogs->imageName = QString::fromStdString(out.path + "/view.png");
  w->Action("ExportView1")->trigger();
  QImage picture(w.dialogs->imageName);
  ASSERT_FALSE(picture.isNull());
  // The exported image must be the same size as a framebuffer grab of the view.
  EXPECT_EQ(picture.size(), w->View()->grabFramebuffer().size());
}

TEST(Window, ExportRoomAsGltfWritesTheSelectedRoom) {
  FixtureLevels fixtures;
  Window w;
  QAction* action = w->Action("ExportRoomGltf1");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), "Export Room as &glTF...");
  TempDir out;
  const std::string file = out.path + "/room.glb";
  w.dialogs->gltfName = QString::fromStdString(file);
  // With nothing open the action neither asks for a file nor writes one, so gltfSuggested stays
  // empty.
  action->trigger();  // nothing open: no dialog, no file
  EXPECT_TRUE(w.dialogs->gltfSuggested.isEmpty());
  EXPECT_FALSE(std::filesystem::exists(file));

  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(6))));
  w->session().SelectRoom(1);
  action->trigger();
  // The suggested name is the level's complete base name plus "_room" and the room index, e.g. a
  // level "lvl.tr4" with room 1 gives "lvl_room1.glb".
  EXPECT_EQ(w.dialogs->gltfSuggested,
            QFileInfo(QString::fromStdString(fixtures.Path(6))).completeBaseName() + "_room1.glb");
  const Bytes glb = ReadFile(file);
  // A binary glTF file starts with a 12-byte header whose first four bytes are "glTF"; the room's
  // name must appear in its JSON text.
  ASSERT_GT(glb.size(), 12u);
  EXPECT_EQ(std::string(glb.begin(), glb.begin() + 4), "glTF");
  EXPECT_NE(std::string(glb.begin(), glb.end()).find("\"Room 1\""), std::string::npos);

  // Cancelling the dialog writes nothing.
  std::filesystem::remove(file);
  // An empty gltfName means the dialog returns no file, so nothing is written.
  w.dialogs->gltfName.clear();
  action->trigger();
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(Window, OpenRecentListsTheLastLevelsAndOpensThem) {
  FixtureLevels fixtures;
  Window w;
  const QString a = QString::fromStdString(fixtures.Path(1));
  const QString b = QString::fromStdString(fixtures.Path(7));
  ASSERT_TRUE(w->OpenLevel(a));
  ASSERT_TRUE(w->OpenLevel(b));
  QMenu* recent = w->findChild<QMenu*>("OpenRecent1");
  ASSERT_NE(recent, nullptr);
  // The recent menu is filled when it is about to show, so the signal is emitted by hand before
  // its actions are read.
  emit recent->aboutToShow();
  const QList<QAction*> entries = recent->actions();
  ASSERT_EQ(entries.size(), 2);
  // Entries are listed newest first: b, the last level opened, comes before a.
  EXPECT_EQ(entries[0]->text(), b);
  EXPECT_EQ(entries[1]->text(), a);
  entries[1]->trigger();
  EXPECT_EQ(w->FileName(), a);
  // Kept for the next run.
  EXPECT_EQ(QSettings("RuvikInspect", "RuvikInspect").value("recentFiles").toStringList(),
            QStringList({a, b}));
}

TEST(Window, ViewOptionsAreRememberedBetweenRuns) {
  {
    Window w;
    w->Action("WireframeRoom1")->trigger();
    w->Action("HideRoomsGridbox1")->trigger();
    w->rooms->CheckBox1->setChecked(false);
    w->close();
  }
  QSettings settings("RuvikInspect", "RuvikInspect");
  EXPECT_TRUE(settings.value("view/WireframeRoom1").toBool());
  // The "automatic" key follows CheckBox1, which was unchecked above.
  EXPECT_FALSE(settings.value("view/automatic").toBool());
}

TEST(Window, Screenshot) {
  Window w;
  const std::vector<std::string> levels = RealLevels();
  FixtureLevels fixtures;
  // Uses the second real level when real levels are present, otherwise fixture 3.
  const std::string path = levels.empty() ? fixtures.Path(3) : levels[1];
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(path)));
  w->SelectItem(0);
  w->items->ListBox2DblClick();
  w->Action("HideRoomsGridbox1")->trigger();  // the sector map shown
  // Waits 200 ms for the view to draw before the window is grabbed and written to
  // RUVIK_SCREENSHOT.
  QTest::qWait(200);
  const QImage shot = w->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(RUVIK_SCREENSHOT));
  std::cout << "screenshot: " << RUVIK_SCREENSHOT << "\n";
}

namespace {

// The first panel pixel, on a grid, where the view shows something of `kinds`.
bool FindInView(Window& w, std::initializer_list<uint8_t> kinds, QPoint& at, PickName& hit) {
  // Scans the panel on a 6-pixel grid starting at 4, e.g. x = 4, 10, 16, asking PickAt at each
  // point and stopping at the first hit of any listed kind.
  GLPanel* view = w->View();
  view->grabFramebuffer();  // the scene of the selection is built
  for (int y = 4; y < view->height(); y += 6) {
    for (int x = 4; x < view->width(); x += 6) {
      hit = w->PickAt(x, y);
      for (uint8_t k : kinds) {
        if (hit.kind == k) {
          at = QPoint(x, y);
          return true;
        }
      }
    }
  }
  // When no grid point shows a listed kind, false is returned and hit holds the last pick made.
  return false;
}

}  // namespace

TEST(Window, RoomSelectionRebuildsAndCentresTheCameraWhenAutomatic) {
  FixtureLevels fixtures;
  Window w;
  if (!w->HasView()) GTEST_SKIP() << "no OpenGL";
  std::vector<std::string> levels = RealLevels();
  levels.push_back(fixtures.Path(3));
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(levels[0])));
  Session& s = w.session();
  const int last = s.level.numRooms - 1;
  w->SelectRoom(last);
  // The room's box from ComputeRoomFrame must be in the viewport right after the room is selected.
  const RoomFrame frame = ComputeRoomFrame(s.level.rooms[last]);
  EXPECT_DOUBLE_EQ(w->Viewport().boxMin[0], frame.boxMinX);
  EXPECT_DOUBLE_EQ(w->Viewport().boxMax[2], frame.boxMaxZ);
  // sceneBuilt is 0 after the selection and 1 once a frame has been drawn.
  EXPECT_EQ(w->Viewport().sceneBuilt, 0);  // rebuilt before the next frame
  w->View()->grabFramebuffer();
  EXPECT_EQ(w->Viewport().sceneBuilt, 1);
  // "Automatic" off: the camera stays where it is.
  w->rooms->CheckBox1->setChecked(false);
  TGLCamera* camera = w->Viewport().Camera();
  const float x = camera->X, y = camera->Y, z = camera->Z;
  w->SelectRoom(0);
  EXPECT_EQ(camera->X, x);
  EXPECT_EQ(camera->Y, y);
  EXPECT_EQ(camera->Z, z);
  // "Center Camera" centres on the room shown.
  w->rooms->Button1->click();
  const RoomFrame first = ComputeRoomFrame(s.level.rooms[0]);
  // Button1 centres on the room now shown, checked here through the box minimum Y of room 0.
  EXPECT_DOUBLE_EQ(w->Viewport().boxMin[1], first.boxMinY);
}

TEST(Window, ClicksInTheViewSelectItemsStaticsAndSectors) {
  Window w;
  if (!w->HasView()) GTEST_SKIP() << "no OpenGL";
  const std::vector<std::string> levels = RealLevels();
  if (levels.empty()) GTEST_SKIP() << "no real levels";
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(levels[1])));
  Session& s = w.session();
  // The room of the first item, with that item in it.
  w->SelectItem(0);
  // The double click shows the first item's room, so that item can be found in the view.
  w->items->ListBox2DblClick();
  QPoint at;
  PickName hit;
  ASSERT_TRUE(FindInView(w, {kPickItem}, at, hit));
  // The item selection is cleared first, so the click alone must select the picked item.
  w->items->SelectRow(-1);
  QTest::mouseClick(w->View(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(w->items->ListBox2->currentRow(), hit.index);
  EXPECT_EQ(s.selectedItem, hit.index);
  EXPECT_EQ(w->PageControl1->currentWidget(), w->items);
  // The status panel shows the selected item entry in upper case.
  EXPECT_EQ(w->statusPanel1->text(), w->items->ListBox2->currentItem()->text().toUpper());
  EXPECT_EQ(w->items->Label2->text().toStdString(), ShowItemInfo(s.level, hit.index).label2);

  // A click on a room rectangle or triangle selects a sector and shows its raw floor data in
  // Memo3.
  ASSERT_TRUE(FindInView(w, {kPickRoomRectangle, kPickRoomTriangle}, at, hit));
  QTest::mouseClick(w->View(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(w->PageControl1->currentWidget(), w->floorDataPage);
  ASSERT_GE(s.selectedColumn, 1);
  EXPECT_EQ(w->statusPanel1->text(),
            QString("Column:%1 Row:%2").arg(s.selectedColumn).arg(s.selectedRow));
  EXPECT_EQ(MemoLines(w->floorDataPage->Memo3),
            Lines(s.SectorFloorData(s.selectedColumn, s.selectedRow).raw));

  // A right click navigates and selects nothing.
  const int column = s.selectedColumn;
  // A right click at (5, 5) leaves the sector selection as it was.
  QTest::mouseClick(w->View(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(s.selectedColumn, column);
}

TEST(Window, MapClickSelectsTheSectorUnderIt) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(3))));
  Session& s = w.session();
  w->Action("HideRoomsGridbox1")->trigger();
  ASSERT_TRUE(w->GroupBox3->isVisible());
  // When there is a view, a framebuffer grab makes it draw before the map is read.
  w->View() ? (void)w->View()->grabFramebuffer() : (void)0;
  const troom& room = s.level.rooms[s.selectedRoom];
  const QImage& map = w->GroupBox3->Picture();
  // The map is 12 pixels per sector plus one border pixel, e.g. a room of 4 by 5 sectors gives a
  // 49 by 61 image.
  ASSERT_EQ(map.width(), room.numXSectors * 12 + 1);
  ASSERT_EQ(map.height(), room.numZSectors * 12 + 1);
  // Column 2, row 1: the second cell of the bottom line.
  const QPoint cell(1 + 12 + 5, 1 + 12 * (room.numZSectors - 1) + 5);
  QTest::mouseClick(w->GroupBox3->Image1, Qt::LeftButton, Qt::NoModifier, cell);
  EXPECT_EQ(s.selectedColumn, 2);
  EXPECT_EQ(s.selectedRow, 1);
  EXPECT_EQ(w->statusPanel1->text(), "Column:2 Row:1");
  EXPECT_EQ(w->PageControl1->currentWidget(), w->floorDataPage);
  // The selected cell is framed in yellow.
  EXPECT_EQ(w->GroupBox3->Picture().pixel(cell.x() - 6, cell.y() - 6) & 0xFFFFFF, 0xFFFF00u);
}

TEST(Window, ShiftArrowsNudgeTheSelectedItemAndUndoInOneStep) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(3))));
  Session& s = w.session();
  ASSERT_TRUE(w->HasView());
  w->SelectItem(1);
  // The item's starting coordinates are kept to check each nudge and the single undo.
  const int32_t x = s.level.items1[1].x, y = s.level.items1[1].y, z = s.level.items1[1].z;
  // In a spin box or a list, Shift with an arrow keeps its own meaning.
  w->items->SpinEdit7->setFocus();
  QTest::keyClick(w->items->SpinEdit7, Qt::Key_Left, Qt::ShiftModifier);
  w->items->ListBox2->setFocus();
  QTest::keyClick(w->items->ListBox2, Qt::Key_Left, Qt::ShiftModifier);
  // Shift with an arrow keeps its usual meaning in spin boxes and lists, so the model and the
  // modified mark stay as they were.
  EXPECT_EQ(int(s.level.items1[1].x), x);
  EXPECT_FALSE(w->isWindowModified());
  // In the 3D view it nudges the item.
  QWidget* view = w->View();
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
  // Each nudge moves 16 units: Left lowers x, Up raises z and PageUp lowers y; both item arrays
  // change and the Y spin box follows.
  EXPECT_EQ(int(s.level.items1[1].x), x - 16);
  EXPECT_EQ(int(s.level.items2[1].x), x - 16);
  EXPECT_EQ(w->items->ListBox2->currentRow(), 1);
  QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(int(s.level.items1[1].z), z + 16);
  QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);
  EXPECT_EQ(int(s.level.items1[1].y), y - 16);
  EXPECT_EQ(w->items->SpinEdit4->value(), y - 16);
  EXPECT_TRUE(w->isWindowModified());
  // Without Shift nothing moves.
  QTest::keyClick(view, Qt::Key_Right);
  EXPECT_EQ(int(s.level.items1[1].x), x - 16);
  // One Ctrl+Z undoes all three nudges together and clears the modified mark.
  QTest::keyClick(w.form.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(int(s.level.items1[1].x), x);
  EXPECT_EQ(int(s.level.items1[1].y), y);
  EXPECT_EQ(int(s.level.items1[1].z), z);
  EXPECT_FALSE(w->isWindowModified());
  // Nudges that cancel out leave nothing to undo and nothing unsaved.
  view->setFocus();
  // A left and a right nudge cancel out, so nothing is modified and the history holds nothing to
  // undo.
  QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(int(s.level.items1[1].x), x);
  EXPECT_FALSE(w->isWindowModified());
  EXPECT_FALSE(s.history.CanUndo());
}

TEST(Window, ItemEditsReachTheModelRefreshTheirPageAndUndo) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(6))));
  Session& s = w.session();
  ItemsPage* p = w->items;
  w->SelectItem(1);
  // The bytes before any case are kept to prove that after all the edits, undos and redos the
  // level is byte-identical.
  const Bytes original = s.level.SaveToMemory("a.tr4");

  struct Case {
    const char* name;
    std::function<void()> edit;
    // Each case pairs one edit with a check that is run twice, after the edit and after a redo;
    // the flag tells the check which run it is in.
    std::function<void(bool)> check;  // true: right after the edit, not after a redo
  };
  const std::vector<Case> cases = {
      {"Set Item X",
       [&] {
         p->SpinEdit7->setValue(1537);
         p->Button11->click();
       },
       [&](bool) {
         EXPECT_EQ(int(s.level.items1[1].x), 1537);
         EXPECT_EQ(int(s.level.items2[1].x), 1537);
         EXPECT_EQ(p->SpinEdit7->value(), 1537);
       }},
      {"Set Item Y",
       [&] {
         p->SpinEdit4->setValue(-513);
         p->Button5->click();
       },
       [&](bool) { EXPECT_EQ(int(s.level.items2[1].y), -513); }},
      {"Set OCB",
       [&] {
         p->SpinEdit2->setValue(-1);
         p->Button3->click();
       },
       [&](bool) {
         // An OCB of -1 is stored as 0xFF in the low byte, and the label shows it signed.
         EXPECT_EQ(int(s.level.items2[1].intensity2[0]), 0xFF);
         EXPECT_EQ(p->Label3->text(), "OCB:-1");
       }},
      {"Set Item Angle",
       [&] {
         p->AngleEdit->setValue(123.4567);
         p->ButtonAngle->click();
       },
       [&](bool) {
         // The angle is stored as AngleFromDegrees gives it, and the spin box reads it back within
         // 0.003 degrees.
         EXPECT_EQ(ReadItem(s.level, 1).angle, AngleFromDegrees(123.4567));
         EXPECT_EQ(int(s.level.items1[1].angle[1]), int(s.level.items2[1].angle[1]));
         EXPECT_NEAR(p->AngleEdit->value(), 123.4567, 0.003);
       }},
      {"Set Intensity",
       [&] {
         p->IntensityEdit1->setValue(0x1234);
         p->ButtonIntensity1->click();
       },
       [&](bool) { EXPECT_EQ(ReadItem(s.level, 1).intensity1, 0x1234); }},
      {"Set Item Flags",
       [&] {
         p->flagButtons[7]->click();  // "O": one shot
       },
       [&](bool) {
         EXPECT_TRUE(s.level.items2[1].flags & kItemOneShot);
         EXPECT_TRUE(p->flagButtons[7]->isChecked());
       }},
      {"Rotate", [&] { p->Button4->click(); },
       [&](bool) { EXPECT_EQ(int(s.level.items2[1].angle[1]), int(s.level.items1[1].angle[1])); }},
      {"Change ID",
       [&] {
         p->SpinEdit1->setValue(0);
         p->Button2->click();
       },
       [&](bool first) {
         EXPECT_EQ(int(s.level.items1[1].objectId), 0);
         // Only the edit itself clears the list selection; a redo may leave a row selected.
         if (first) {
           EXPECT_EQ(p->ListBox2->currentRow(), -1);
         }
         // The entry text takes the catalog name of id 0 followed by ".-1".
         EXPECT_EQ(p->ListBox2->item(1)->text().toStdString(), CatalogName(s.catalog, 0) + ".-1");
       }},
      {"Duplicate", [&] { p->Button6->click(); },
       [&](bool) {
         EXPECT_EQ(p->ListBox2->count(), CombinedItemCount(s.level));
         // Duplicate appends an item and selects the new last row.
         EXPECT_EQ(p->ListBox2->currentRow(), s.level.numItems - 1);
       }},
  };
  const int items = s.level.numItems;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs edit, check, undo (compared byte for byte with the state before), redo, check
    // again and a final undo, so every case starts from the same level.
    w->SelectItem(1);
    const Bytes before = s.level.SaveToMemory("a.tr4");
    c.edit();
    c.check(true);
    EXPECT_TRUE(s.level.SaveToMemory("a.tr4") != before);
    EXPECT_TRUE(w->isWindowModified());
    // The undo action's text names the command it will undo.
    EXPECT_TRUE(w->Action("Undo1")->text().contains(c.name));
    w->Action("Undo1")->trigger();
    EXPECT_TRUE(s.level.SaveToMemory("a.tr4") == before);
    EXPECT_EQ(p->ListBox2->count(), CombinedItemCount(s.level));
    w->Action("Redo1")->trigger();
    c.check(false);
    w->Action("Undo1")->trigger();
  }
  EXPECT_EQ(s.level.numItems, items);
  EXPECT_TRUE(s.level.SaveToMemory("a.tr4") == original);
  EXPECT_FALSE(w->isWindowModified());
  // With nothing selected the item commands do nothing.
  p->SelectRow(-1);
  p->Button6->click();
  p->Button4->click();
  EXPECT_EQ(s.level.numItems, items);
  EXPECT_FALSE(w->isWindowModified());
}

TEST(Window, StaticRoomAndHiddenPageEditsReachTheModel) {
  FixtureLevels fixtures;
  Window w;
  ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(7))));
  Session& s = w.session();
  w->SelectRoom(1);
  troom& room = s.level.rooms[1];
  // Room flags.
  const uint16_t flags = room.flags;
  // Clicking CheckBox11 toggles only bit 0x01 and leaves every other flag bit as it was.
  w->rooms->CheckBox11->click();
  EXPECT_EQ(room.flags & 0x01, (flags & 0x01) ^ 0x01);
  EXPECT_EQ(room.flags & ~0x01, flags & ~0x01);
  const uint16_t weather = Weather(s.level);
  w->rooms->RadioButton10->click();
  EXPECT_EQ(Weather(s.level), 1);
  // The first Ctrl+Z undoes the weather, the second the flag; Ctrl+Y redoes the flag, and the
  // checkbox follows each step.
  QTest::keyClick(w.form.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Weather(s.level) == 1, false);
  EXPECT_EQ(Weather(s.level), weather);
  QTest::keyClick(w.form.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(room.flags, flags);
  EXPECT_EQ(w->rooms->CheckBox11->isChecked(), (flags & 0x01) != 0);
  QTest::keyClick(w.form.get(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(room.flags & 0x01, (flags & 0x01) ^ 0x01);
  EXPECT_EQ(w->rooms->CheckBox11->isChecked(), (room.flags & 0x01) != 0);

  // Statics: duplicate and change id.
  const int statics = room.numStatics;
  if (statics > 0) {
    w->statics->ListBox4->setCurrentRow(0);
    // Button10 duplicates the selected static as entry statics+1; Button7 sets the object id from
    // SpinEdit5 on that new entry.
    w->statics->Button10->click();
    EXPECT_EQ(room.numStatics, statics + 1);
    EXPECT_EQ(w->statics->ListBox4->count(), statics + 1);
    EXPECT_EQ(w->statics->ListBox4->item(statics)->text(),
              QString("Static Mesh#%1").arg(statics + 1));
    w->statics->ListBox4->setCurrentRow(statics);
    w->statics->SpinEdit5->setValue(7);
    w->statics->Button7->click();
    EXPECT_EQ(int(room.statics20[statics].objectId), 7);
    // Two undos remove the id change and the duplicate, so the count and the list return to the
    // start.
    w->Action("Undo1")->trigger();
    w->Action("Undo1")->trigger();
    EXPECT_EQ(room.numStatics, statics);
    EXPECT_EQ(w->statics->ListBox4->count(), statics);
  }

  // The hidden page: line 6 is roomYTop.
  EXPECT_EQ(w->experiments->ListBox3->count(), 13);
  w->experiments->ListBox3->setCurrentRow(6);
  EXPECT_EQ(uint32_t(w->experiments->SpinEdit3->value()), room.roomYTop);
  w->experiments->SpinEdit3->setValue(-5);
  w->experiments->SpeedButton6->click();
  // roomYTop is unsigned, so -5 is stored as its 32-bit two's complement; after the write the row
  // selection is cleared and the row text ends in "-5".
  EXPECT_EQ(room.roomYTop, uint32_t(-5));
  EXPECT_EQ(w->experiments->ListBox3->currentRow(), -1);
  EXPECT_TRUE(w->experiments->ListBox3->item(6)->text().endsWith("-5"));
}

TEST(Window, EditedLevelSavesAndReloadsWithTheEdit) {
  FixtureLevels fixtures;
  Window w;
  TempDir out;
  for (int code = 1; code <= 7; ++code) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(w->OpenLevel(QString::fromStdString(fixtures.Path(code))));
    w->SelectItem(0);
    w->items->SpinEdit7->setValue(2561);
    // Every fixture code gets the same X edit through Button11 before Save As.
    w->items->Button11->click();
    const std::string copy = out.path + "/" + fixture::FileName(code);
    w.dialogs->saveName = QString::fromStdString(copy);
    w->Action("SaveAs1")->trigger();
    // Save As clears the modified mark.
    EXPECT_FALSE(w->isWindowModified());
    Ttrlevel again;
    ASSERT_EQ(again.Load(copy), 0);
    // Codes up to kTR1Addon keep the edit in items1 and later codes in items2, so the reloaded X
    // is read from the matching array.
    EXPECT_EQ(int(code <= kTR1Addon ? again.items1[0].x : again.items2[0].x), 2561);
  }
}
