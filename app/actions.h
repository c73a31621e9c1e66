// One table of the window's commands: each entry makes one QAction (object
// name, caption, hint, short-cut, check mark, handler slot), placed in its
// menu and, when it has a tool bar caption, also as a tool bar button that
// runs the same action and shows the same check.
#pragma once

#include <QAction>
#include <QHash>
#include <QString>
#include <span>

class QMenuBar;
class QToolBar;
class QMenu;

namespace ruvik {

struct ActionSpec {
  const char* menu;      // "&File", "&Edit", "&View", "&Help"
  const char* name;      // object name: "Open1"
  const char* caption;   // "-" for a separator
  const char* hint;      // "" for none
  const char* shortcut;  // portable text, "" for none
  bool checkable;
  const char* handler;      // slot of the receiver: "Open1Click"
  const char* toolCaption;  // nullptr: not on the tool bar
  int toolOrder;            // place on the tool bar
};

std::span<const ActionSpec> WindowActions();

class ActionTable {
 public:
  // Makes the actions of `specs` with `receiver`'s slots, fills the menus of
  // `menuBar` in table order and the tool bar in tool order. A menu entry
  // named "OpenRecent1" becomes a submenu.
  void Build(std::span<const ActionSpec> specs, QObject* receiver, QMenuBar* menuBar,
             QToolBar* toolBar);
  QAction* Action(const QString& name) const { return actions.value(name); }
  QAction* ToolAction(const QString& name) const { return toolActions.value(name); }
  QMenu* Menu(const QString& title) const { return menus.value(title); }
  QMenu* recentMenu = nullptr;

 private:
  QHash<QString, QAction*> actions;
  QHash<QString, QAction*> toolActions;
  QHash<QString, QMenu*> menus;
};

}  // namespace ruvik
