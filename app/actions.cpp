/*
 * Turns one static table of window commands into QActions, menus and tool bar buttons.
 * WindowActions hands out the table up to its end marker, and ActionTable::Build walks those
 * entries in order. Build makes each menu when an entry first names it, adds separators and the
 * recent-files submenu, and creates one action per command. Each action calls the receiver's slot
 * by name and is recorded by object name. After all menu entries exist, Build adds tool bar
 * buttons in tool order, each running its menu action and mirroring its check, so the tool bar
 * pass depends on the menu pass having filled `actions`.
 */
#include "app/actions.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>
#include <array>
#include <vector>

#include "app/window_logic.h"

namespace ruvik {

namespace {
// The first entry whose name is empty ends the table, so any entry placed after it is never built.
// Entries with an empty menu, such as Redo2, become window-wide short-cuts that share a handler
// slot with their menu twin.
constexpr std::array<ActionSpec, 29> kActions = {{
    {"&File", "Open1", "&Open", "Open level to inspect", "Ctrl+O", false, "Open1Click", "&Open", 0},
    {"&File", "OpenRecent1", "Open &Recent", "", "", false, "", nullptr, 0},
    {"&File", "Save1", "&Save", "Save the level to its file", "Ctrl+S", false, "Save1Click",
     nullptr, 0},
    {"&File", "SaveAs1", "&Save As...", "", "Ctrl+Shift+S", false, "SaveAs1Click", nullptr, 0},
    {"&File", "ExportView1", "&Export View as PNG...", "Write the 3D view to a picture", "", false,
     "ExportView1Click", nullptr, 0},
    {"&File", "ExportRoomGltf1", "Export Room as &glTF...",
     "Write the selected room with its statics and items as a glTF file", "", false,
     "ExportRoomGltf1Click", nullptr, 0},
    {"&File", "N1", "-", "", "", false, "", nullptr, 0},
    {"&File", "Exit1", "&Exit", "good bye", "Ctrl+Q", false, "Exit1Click", nullptr, 0},
    {"&Edit", "Undo1", "&Undo", "Undo the last edit", "Ctrl+Z", false, "Undo1Click", nullptr, 0},
    {"&Edit", "Redo1", "&Redo", "Redo the edit undone last", "Ctrl+Shift+Z", false, "Redo1Click",
     nullptr, 0},
    {"&Edit", "DeleteItem1", "&Delete Item",
     "Delete the selected item; triggers naming later items are renumbered", "Del", false,
     "DeleteItem1Click", nullptr, 0},
    {"&View", "HideStaticMesh1", "Hide &Static Mesh", "Show/Hide ornaments", "F2", true,
     "HideStaticMesh1Click", "Hi&de Static Mesh", 4},
    {"&View", "HideItems1", "Hide &Items", "Show/Hide items", "F3", true, "HideItems1Click",
     "&Hide Items", 3},
    {"&View", "WireframeRoom1", "Wireframe Room", "Show the room in wireframe mode", "F4", true,
     "WireframeRoom1Click", "&Wireframe Room", 1},
    {"&View", "WireframeObjects1", "Wireframe Objects",
     "Show ornaments and items in wireframe mode", "F5", true, "WireframeObjects1Click",
     "W&ireframe Objects", 2},
    {"&View", "Lighting1", "Lighting", "Shade the 3D view with the level's own lighting", "F6",
     true, "Lighting1Click", nullptr, 0},
    {"&View", "N2", "-", "", "", false, "", nullptr, 0},
    {"&View", "BackgroundcolorWhite1", "Background color - White",
     "change 3d view background color", "", false, "BackgroundcolorWhite1Click", nullptr, 0},
    {"&View", "BackgroundcolorBlack1", "Background color - Black",
     "change 3d view background color", "", false, "BackgroundcolorBlack1Click", nullptr, 0},
    {"&View", "BackgroundcolorBlue1", "Background color - Blue", "change 3d view background color",
     "", false, "BackgroundcolorBlue1Click", nullptr, 0},
    {"&View", "BackgroundcolorDefault1", "Background color - Default",
     "change 3d view background color", "", false, "BackgroundcolorDefault1Click", nullptr, 0},
    {"&View", "N3", "-", "", "", false, "", nullptr, 0},
    {"&View", "CenterCamera1", "&Center Camera", "Center the camera on the room", "F6", false,
     "CenterCamera1Click", nullptr, 0},
    {"&View", "HideRoomsGridbox1", "Hide Rooms Gridbox", "", "", true, "HideRoomsGridbox1Click",
     "&Show Rooms Gridbox", 5},
    {"&View", "TexturedRoom1", "Textured Room", "", "", true, "TexturedRoom1Click",
     "Show &Textured Room", 6},
    {"&Help", "About1", "&About...", "Show program version and revision", "F1", false,
     "About1Click", nullptr, 0},
    // Second short-cuts of commands that have two.
    {"", "Redo2", "&Redo", "", "Ctrl+Y", false, "Redo1Click", nullptr, 0},
    {"", "", "", "", "", false, "", nullptr, 0},
}};
}  // namespace

std::span<const ActionSpec> WindowActions() {
  // Scans for the end marker instead of using the array size, so the returned span covers only the
  // real commands.
  const auto used = std::find_if(kActions.begin(), kActions.end(),
                                 [](const ActionSpec& s) { return s.name[0] == '\0'; });
  return {kActions.begin(), used};
}

// Menus appear on the bar in the order the table first names them, which gives File, Edit, View,
// Help here.
void ActionTable::Build(std::span<const ActionSpec> specs, QObject* receiver, QMenuBar* menuBar,
                        QToolBar* toolBar) {
  std::vector<const ActionSpec*> onToolBar;
  for (const ActionSpec& s : specs) {
    QMenu* menu = nullptr;
    // An entry with an empty menu title gets no menu, and `menu` stays null for it.
    if (s.menu[0] != '\0') {
      menu = menus.value(s.menu);
      if (!menu) {
        menu = menuBar->addMenu(s.menu);
        menus.insert(s.menu, menu);
      }
    }
    // Separators create no action and are not recorded, so Action("N1") returns null.
    if (QString(s.caption) == "-") {
      if (menu) menu->addSeparator();
      continue;
    }
    // The recent-files entry is kept as a submenu in `recentMenu` and not as an action, so it
    // needs a menu title and Action() cannot find it.
    if (QString(s.name) == "OpenRecent1") {
      recentMenu = menu->addMenu(s.caption);
      recentMenu->setObjectName(s.name);
      continue;
    }
    // The receiver is the parent, so it owns the action and deletes it.
    auto* action = new QAction(s.caption, receiver);
    action->setObjectName(s.name);
    action->setStatusTip(LongHint(s.hint));
    action->setToolTip(ShortHint(s.hint));
    // An empty short-cut text is skipped instead of being parsed.
    if (s.shortcut[0] != '\0') action->setShortcut(QKeySequence(s.shortcut));
    action->setCheckable(s.checkable);
    // The slot is looked up by name each time the action fires, so the receiver must expose an
    // invokable method with exactly the handler's name. An entry with an empty handler gets no
    // connection.
    if (s.handler[0] != '\0') {
      const QByteArray slot = s.handler;
      QObject::connect(action, &QAction::triggered, receiver,
                       [receiver, slot] { QMetaObject::invokeMethod(receiver, slot.constData()); });
    }
    if (menu) {
      menu->addAction(action);
    } else if (auto* widget = qobject_cast<QWidget*>(receiver)) {
      widget->addAction(action);  // a short-cut without a menu entry
    }
    // Keyed by object name, so a repeated name replaces the earlier entry in the lookup.
    actions.insert(s.name, action);
    if (s.toolCaption) onToolBar.push_back(&s);
  }
  // A stable sort keeps table order for equal toolOrder values. The current table gives Open(0),
  // WireframeRoom(1), WireframeObjects(2), HideItems(3), HideStaticMesh(4), HideRoomsGridbox(5),
  // TexturedRoom(6).
  std::stable_sort(
      onToolBar.begin(), onToolBar.end(),
      [](const ActionSpec* a, const ActionSpec* b) { return a->toolOrder < b->toolOrder; });
  for (const ActionSpec* s : onToolBar) {
    // This lookup always finds an action, because entries are queued for the tool bar only after
    // being inserted into `actions`.
    QAction* menuAction = actions.value(s->name);
    // The button has its own caption but runs the menu entry and shows its check.
    auto* button = new QAction(s->toolCaption, receiver);
    button->setObjectName(QString(s->name) + "Tool");
    button->setStatusTip(menuAction->statusTip());
    button->setToolTip(menuAction->toolTip());
    button->setCheckable(s->checkable);
    // A checkable button flips its own check before emitting triggered, so the lambda first resets
    // it to the menu action's state. Triggering the menu action then flips that action, and its
    // toggled signal sets the button. Example: both start unchecked, the click checks the button,
    // the lambda unchecks it, trigger() checks the menu action, and toggled checks the button
    // again.
    QObject::connect(button, &QAction::triggered, menuAction, [menuAction, button] {
      if (menuAction->isCheckable()) button->setChecked(menuAction->isChecked());
      menuAction->trigger();
    });
    // Keeps the button in step when the menu entry or its short-cut toggles the action. setChecked
    // does not emit triggered, so the two connections do not loop.
    QObject::connect(menuAction, &QAction::toggled, button, &QAction::setChecked);
    toolBar->addAction(button);
    // The button is stored under the plain entry name, without the "Tool" suffix.
    toolActions.insert(s->name, button);
  }
}

}  // namespace ruvik
